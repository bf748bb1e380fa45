// Where a module's password table is, found as varnpas finds it: the
// settings (VARNPAS.INI in the start directory and VARNPAS_* variables,
// --drive over both), the DOS path mapping, and the module's directory as
// VARN.DAT names it, read under the file's shared lock (the default
// directory where VARN.DAT is missing or names none, or where it is damaged
// before the module's entry). Nothing is written: a suite without VARN.DAT
// keeps it that way.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/errors/result.h"
#include "platform/files/dos_path.h"
#include "platform/settings/settings.h"

namespace varn::user_tool {

struct ModuleLocation {
  Settings settings;
  DosPaths paths{"."};
  std::string setting;          // E_VARNPOS
  std::string directory;        // DOS: \VARNPOS\ (empty: the current directory)
  std::string table_name;       // DOS: \VARNPOS\VARNPAS.CFG
  std::filesystem::path table;  // its host path
};

// invalid (the message says why) when the settings make no sense, the drive
// is no directory, the drive holds no suite, no module has that name,
// VARN.DAT gives the module's setting no text, or the module's directory
// holds no password table, or a symbolic link in its place (a link to the
// module's directory is followed; one at the table's name is not).
Result<ModuleLocation> locate_module(const std::optional<std::string>& drive,
                                     const std::string& module,
                                     const std::filesystem::path& start_directory,
                                     char** environment);

}  // namespace varn::user_tool
