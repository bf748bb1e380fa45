// Settings: the installation's settings, from VARNPAS.INI in the start
// directory ("key = value" lines, "#" comments; optional) and the
// environment (VARNPAS_<KEY>, upper case, dots as underscores), the
// environment winning.
//
//   drive              host directory that is the root of the current drive
//   drive.C..drive.Z   host directory of that drive letter
//   master_password    initial master password of a new password table (VARN)
//   sample_user        name of the two demonstration records (DEMO USER)
//   sample_password_1/_2  their passwords (DU, DEMOPW)
//   tone               console, bell or off
//   mouse              on or off
//   monochrome         auto, on or off
//   printer            device or file of the printer port (/dev/lp0)
//
// Both are text in the user's locale (UTF-8). The passwords and the sample
// user become the program's text: they are converted to code page 437 and
// their lengths counted in characters; one with a control character, a
// character the code page lacks, or one that cannot be typed at the password
// prompt is refused. Directories and the printer are host names and stay as
// written.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/result.h"

namespace varn {

struct Settings {
  std::filesystem::path drive;
  std::map<char, std::filesystem::path> drive_letters;
  std::string master_password = "VARN";
  std::string sample_user = "DEMO USER";
  std::string sample_password_1 = "DU";
  std::string sample_password_2 = "DEMOPW";
  enum class ToneMode { automatic, console, bell, off } tone = ToneMode::automatic;
  bool mouse = true;
  enum class Monochrome { automatic, on, off } monochrome = Monochrome::automatic;
  std::string printer = "/dev/lp0";
};

// Loads and checks the settings. start_directory holds VARNPAS.INI and is
// the default drive; environ is the process environment (name=value
// strings, ended by nullptr). A value that makes no sense gives an invalid
// Status whose message names the setting, e.g. "setting master_password:
// longer than 7 characters".
Result<Settings> load_settings(const std::filesystem::path& start_directory, char** environ_);

// A text given in the user's locale (UTF-8) as the program holds a typed
// one: code page 437, one byte per character. The password prompt and the
// form take typed characters 32 to 255 only (codes below 32 are keys), so a
// text with a control character, or a glyph of 1 to 31, could never be
// typed; it is refused (invalid: "holds a control character", "holds a
// character that code page 437 lacks", "holds a character that cannot be
// typed"), as is a text that is not UTF-8.
Result<std::string> typed_text_from_utf8(std::string_view utf8);

// Removes the password variables (VARNPAS_MASTER_PASSWORD and the sample
// passwords, in any spelling load_settings takes) from the process
// environment, their values overwritten first so that the process's memory
// (and /proc/PID/environ) no longer holds them.
void forget_password_variables();

}  // namespace varn
