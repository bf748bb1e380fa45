// FOPENPAS: opens a module's password table, shared, in work area 1,
// creating it with its first three records when the module has none.
#pragma once

#include <string>

namespace varn {

class Platform;

// directory: the module directory as the module table keeps it, ending with
// a backslash ("\VARNPOS\"), or empty for the current directory.
// Returns true iff the table is open, shared, in work area 1, which is then
// the current area. Returns false, after the exclusive-use message, its four
// tones and a wait of up to 30 seconds for a key, when another station holds
// the table exclusively; nothing is then open in work area 1.
//
// A new table is built under a name of its own in the module directory and
// renamed into place only if no table has appeared there meanwhile (another
// station's table then stands and is opened instead), so the module never
// has a password table without its master record. The master and the two
// demonstration records take their names and passwords from the settings
// (master_password, sample_user, sample_password_1/_2).
// Failures to create files are run-time errors.
bool open_password_table(Platform& platform, const std::string& directory);

// The PROGRAM value of a new table's records: the directory without its
// backslashes, cut to 8 characters ("\VARNPOS\" gives "VARNPOS").
std::string program_of_directory(const std::string& directory);

}  // namespace varn
