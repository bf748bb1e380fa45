/*
 * Finds the suite the checks work on. open_suite loads the settings, lets --drive replace their
 * drive, builds the path mapping from the result, and starts from the default module directories,
 * which read_module_file overwrites with those in VARN.DAT. It then keeps the modules the options
 * select. What stops the checker comes back as a Status; what is merely wrong with the suite goes
 * to findings.
 */
#include "check/suite.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/values/ascii_text.h"
#include "shell/module_table.h"

namespace varn::check {

namespace {

constexpr const char* kModuleFile = "VARN.DAT";

// True iff name picks the module: its setting (E_VARNPOS), the setting
// without E_ (VARNPOS) or the last component of its directory.
bool names_module(const std::string& name, const SuiteModule& m) {
  const std::string n = ascii_upper(name);
  if (n == m.setting || "E_" + n == m.setting) return true;
  std::string dir = ascii_upper(m.directory);
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const size_t cut = dir.find_last_of("\\/:");
  return !dir.empty() && dir.substr(cut == std::string::npos ? 0 : cut + 1) == n;
}

// VARN.DAT's findings, and the directories it names in place of the defaults.
void read_module_file(const CheckedFile& dat, std::vector<std::string>& directories, Findings& findings) {
  std::vector<uint8_t> bytes;
  const int error = ModuleTable::read_file_bytes(dat.host, bytes);
  // directories comes in holding one default per module, so returning without touching it keeps
  // the defaults.
  if (error != 0) {
    findings.add({dat, "module-file", Severity::error,
                  std::string("cannot be read (") + std::strerror(error) +
                      "); varnpas takes the default module directories"});
    return;
  }
  const ModuleTable::Contents contents = ModuleTable::decode_file(bytes);
  const ModuleTable::Contents* decoded = &contents;
  // A false damage is the bad case. The loop below runs all the same, on the settings the decoder
  // gave.
  if (!contents.damage) {
    findings.add({dat, "module-file", Severity::error,
                  "damaged: " + contents.damage.message() +
                      "; varnpas takes the entries before the damage and the default module "
                      "directories for the rest (an install keeps this file as VARN.BAK)"});
  }
  for (int i = 0; i < ModuleTable::kModules; ++i) {
    const MemoryVariable& v = decoded->settings[i];
    if (is_text(v.value)) {
      directories[i] = std::get<std::string>(v.value);
    } else {
      // An empty directory marks a module that has none; open_suite and check_sharing pass over
      // it.
      directories[i].clear();
      findings.add({dat, "module-file", Severity::error,
                    "the setting " + v.name + " is no text, so module " + std::to_string(i + 1) +
                        " has no directory"});
    }
  }
}

}  // namespace

Result<Suite> open_suite(const Options& options, const std::filesystem::path& start_directory,
                         char** environment, Findings& findings) {
  Result<Settings> settings = load_settings(start_directory, environment);
  if (!settings) return Status::invalid(settings.status().message());
  Suite suite;
  suite.settings = std::move(*settings);
  if (options.drive) {
    std::error_code ec;
    if (!std::filesystem::is_directory(*options.drive, ec))
      return Status::invalid("--drive " + *options.drive + ": not a directory");
    // Made absolute so that a relative --drive does not depend on the working directory later on.
    suite.settings.drive = std::filesystem::absolute(*options.drive, ec);
  }
  // Must follow the --drive step, or names would map onto the drive from the settings.
  suite.paths = DosPaths(suite.settings.drive, suite.settings.drive_letters);

  const CheckedFile dat = suite.file(kModuleFile);
  std::vector<std::string> directories;
  for (const ModuleTable::Module& m : ModuleTable::modules()) directories.emplace_back(m.default_directory);
  struct stat st {};
  // A failed stat counts as no file. If at least one default directory exists, the defaults stand
  // and no finding is added.
  if (::stat(dat.host.c_str(), &st) != 0) {
    // varnpas writes VARN.DAT with the defaults at its first start; a drive
    // with none of the suite's directories either is no suite.
    bool any = false;
    std::error_code ec;
    for (const std::string& d : directories) any = any || std::filesystem::is_directory(suite.paths.host(d), ec);
    if (!any) {
      return Status::invalid("no suite at " + suite.settings.drive.string() + ": neither " + kModuleFile +
                             " nor a module directory");
    }
  } else {
    read_module_file(dat, directories, findings);
  }

  for (int i = 0; i < ModuleTable::kModules; ++i) {
    SuiteModule m{i + 1, ModuleTable::modules()[i].setting, directories[i]};
    bool wanted = options.modules.empty();
    // One name can pick several modules when their directories end in the same component.
    for (const std::string& name : options.modules) wanted = wanted || names_module(name, m);
    if (wanted) suite.modules.push_back(m);
  }
  for (const std::string& name : options.modules) {
    bool known = false;
    // Searching the selected modules is enough, since a module that one of the names matches was
    // selected above.
    for (const SuiteModule& m : suite.modules) known = known || names_module(name, m);
    if (!known) return Status::invalid("--module " + name + ": no such module in " + kModuleFile);
  }
  // Sites install only some of the modules: directories that are not there
  // are worth one line, not a fault.
  std::string missing;
  int missing_count = 0;
  for (const SuiteModule& m : suite.modules) {
    std::error_code ec;
    // A module without directory text already has an error of its own, so it is not counted as
    // missing too.
    if (m.directory.empty() || std::filesystem::is_directory(suite.paths.host(m.directory), ec)) continue;
    missing += (missing_count++ == 0 ? "" : ", ") + suite.paths.full_name(m.directory);
  }
  if (missing_count > 0) {
    findings.add({dat, "module-directory", Severity::warning,
                  std::to_string(missing_count) +
                      (missing_count == 1 ? " module directory does not exist: " : " module directories do not exist: ") +
                      missing});
  }
  return suite;
}

}  // namespace varn::check
