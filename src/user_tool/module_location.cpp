/*
 * Turns an optional drive and a module name into the place of that module's password table,
 * filling one ModuleLocation from top to bottom. Each step feeds the next: the settings give the
 * drive, the drive roots the path mapping, the mapping finds VARN.DAT, and the module's entry
 * there gives the directory. A step that fails returns an invalid status whose message is ready to
 * print.
 */
#include "user_tool/module_location.h"

#include <system_error>

#include "platform/files/shared_variable_file.h"
#include "platform/values/value.h"
#include "suite/module_file.h"
#include "suite/password_table.h"

namespace varn::user_tool {

Result<ModuleLocation> locate_module(const std::optional<std::string>& drive,
                                     const std::string& module,
                                     const std::filesystem::path& start_directory,
                                     char** environment) {
  Result<Settings> settings = load_settings(start_directory, environment);
  if (!settings) return Status::invalid(settings.status().message());
  ModuleLocation at;
  at.settings = std::move(*settings);
  std::error_code ec;
  // The option has to replace the setting before DosPaths is built, because the paths below are
  // rooted at at.settings.drive.
  if (drive) {
    if (!std::filesystem::is_directory(*drive, ec))
      return Status::invalid("--drive " + *drive + ": not a directory");
    at.settings.drive = std::filesystem::absolute(*drive, ec).lexically_normal();
  }
  at.paths = DosPaths(at.settings.drive, at.settings.drive_letters);

  const std::filesystem::path dat = at.paths.host(kModuleFileName);
  Result<std::vector<uint8_t>> bytes = shared_variable_file::read(dat, at.paths.drive_root());
  // A missing file goes on to the defaults; another read failure stops here, so defaults never
  // stand in for a file that exists but cannot be read.
  if (!bytes && !bytes.status().is_not_found()) {
    return Status::invalid(at.paths.full_name(kModuleFileName) +
                           ": cannot be read: " + bytes.status().to_string());
  }
  // Missing, VARN.DAT stands for its defaults, as at varnpas's first start.
  const ModuleFileContents contents = decode_module_file(bytes ? *bytes : std::vector<uint8_t>{});
  // Defaults alone would make an arbitrary directory look like a suite, so without VARN.DAT at
  // least one module's default directory must exist.
  if (!bytes) {
    bool any = false;
    for (const SuiteModuleEntry& m : suite_modules())
      any = any || std::filesystem::is_directory(at.paths.host(m.default_directory), ec);
    if (!any) {
      return Status::invalid("no suite at " + at.settings.drive.string() + ": neither " +
                             std::string(kModuleFileName) + " nor a module directory");
    }
  }

  int found = -1;
  // The first match wins. The index i serves both contents.settings and suite_modules(), so the
  // two must keep the same order. An entry that is no text is compared as an empty directory; if
  // its setting matches, it is refused below.
  for (int i = 0; i < kSuiteModules && found < 0; ++i) {
    const Value& v = contents.settings[i].value;
    if (module_named(module, suite_modules()[i].setting,
                     is_text(v) ? std::get<std::string>(v) : ""))
      found = i;
  }
  if (found < 0)
    return Status::invalid("--module " + module + ": no such module in " +
                           std::string(kModuleFileName));
  at.setting = suite_modules()[found].setting;
  const Value& directory = contents.settings[found].value;
  if (!is_text(directory))
    return Status::invalid(std::string(kModuleFileName) + " gives " + at.setting +
                           " no directory (it is no text)");
  at.directory = std::get<std::string>(directory);
  at.table_name = at.paths.full_name(at.directory + std::string(kPasswordTableName));
  at.table = at.paths.host(at.directory + std::string(kPasswordTableName));
  // symlink_status examines the name itself; status would follow a link, and the test for one
  // below could not succeed.
  const std::filesystem::file_status table = std::filesystem::symlink_status(at.table, ec);
  if (table.type() == std::filesystem::file_type::not_found) {
    return Status::invalid(at.table_name +
                           ": no password table (varnpas installs one when the module is chosen)");
  }
  // A link in the table's place may have been planted to show or change
  // another file; the stations refuse it too.
  if (table.type() == std::filesystem::file_type::symlink)
    return Status::invalid(at.table_name +
                           ": a symbolic link in the place of the table (the stations refuse it)");
  return at;
}

}  // namespace varn::user_tool
