// F_GETPAS: the master-password check.
#pragma once

#include <string>

namespace varn {

class Platform;

// Returns true iff the current work area's table holds a master record
// (NAME beginning with MASTER, see names_master) whose PASSWORD, read back
// through DE_CRYPT, equals typed with its blanks trimmed; letter case counts.
// Records marked deleted count too. Blank typed text never matches.
// The record pointer is left on the first such record, or at the end.
// A table without NAME or PASSWORD is a run-time error (undefined identifier).
bool master_password_matches(Platform& platform, const std::string& typed);

}  // namespace varn
