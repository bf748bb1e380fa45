// The master-password prompt that opens the password browser: a box on rows
// 11 to 15 with the module directory and a seven-character masked field
// that can be left only with a password master_password_matches accepts, or abandoned
// with Escape (three tones). No count of attempts, no lock-out.
#pragma once

#include <optional>
#include <string>

namespace varn {

class Platform;
class Theme;

// Pre: the password table is open and current.
// Returns the NAME of the master record that accepted the password (its
// trailing blanks removed), or nullopt when the prompt was abandoned.
// routine: the routine that reads the field, told to the hot-key service.
std::optional<std::string> master_prompt(Platform& platform, const Theme& theme,
                                         const std::string& directory, const std::string& routine);

}  // namespace varn
