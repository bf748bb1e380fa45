#include "check/suite.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "check/opened_file.h"
#include "platform/files/file_io.h"
#include "platform/files/shared_variable_file.h"
#include "suite/module_file.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

constexpr const char* kModuleFile = "VARN.DAT";

// True iff name picks the module (suite/module_file.h).
bool names_module(const std::string& name, const SuiteModule& m) {
  return module_named(name, m.setting, m.directory);
}

// VARN.DAT's bytes as the stations read them: a symbolic link at its name
// only where they follow it (shared_variable_file::resolve), and then the
// file it names opened without following any further link. "" or why the
// file cannot be read.
std::string read_module_bytes(const CheckedFile& dat, const std::filesystem::path& drive,
                              std::vector<uint8_t>& bytes) {
  OpenedFile opened = OpenedFile::open(dat);
  if (opened.state() == OpenedFile::State::link) {
    Result<std::filesystem::path> target = shared_variable_file::resolve(dat.host, drive);
    if (!target) return "a symbolic link that the stations refuse: " + target.status().message();
    CheckedFile resolved = dat;
    resolved.access = *target;
    opened = OpenedFile::open(resolved);
  }
  if (!opened.regular()) return opened.refusal("the file");
  auto read = file_io::read_whole(opened.fd(), dat.host, shared_variable_file::kMaxBytes);
  if (!read) return std::strerror(read.status().os_error());
  bytes = std::move(*read);
  return "";
}

// VARN.DAT's findings, and the directories it names in place of the defaults.
void read_module_file(const CheckedFile& dat, const std::filesystem::path& drive,
                      std::vector<std::string>& directories, Findings& findings) {
  std::vector<uint8_t> bytes;
  const std::string refused = read_module_bytes(dat, drive, bytes);
  if (!refused.empty()) {
    findings.add({dat, "module-file", Severity::error,
                  "cannot be read (" + refused + "); varnpas takes the default module directories"});
    return;
  }
  const ModuleFileContents contents = decode_module_file(bytes);
  const ModuleFileContents* decoded = &contents;
  if (!contents.damage) {
    findings.add({dat, "module-file", Severity::error,
                  "damaged: " + contents.damage.message() +
                      "; varnpas takes the entries before the damage and the default module "
                      "directories for the rest (an install keeps this file as VARN.BAK)"});
  }
  for (int i = 0; i < kSuiteModules; ++i) {
    const MemoryVariable& v = decoded->settings[i];
    if (is_text(v.value)) {
      directories[i] = std::get<std::string>(v.value);
    } else {
      directories[i].clear();
      findings.add({dat, "module-file", Severity::error,
                    "the setting " + table_text(v.name) + " is no text, so module " + std::to_string(i + 1) +
                        " has no directory"});
    }
  }
}

// The directory of the DOS name, opened once.
const SuiteDirectory& open_directory(Suite& suite, const std::string& dos_directory) {
  if (const SuiteDirectory* d = suite.directory(dos_directory)) return *d;
  std::string full = suite.paths.full_name(dos_directory);
  // The root of the directory's drive: the current drive's, or that of
  // the letter it names.
  const std::filesystem::path root =
      full.size() >= 2 && full[1] == ':' ? suite.paths.host(full.substr(0, 2) + "\\") : suite.settings.drive;
  struct stat st {};
  const uid_t owner = ::stat(suite.settings.drive.c_str(), &st) == 0 ? st.st_uid : 0;
  suite.directories.push_back(std::make_unique<SuiteDirectory>(
      SuiteDirectory::open(root, suite.paths.host(dos_directory), std::move(full), owner)));
  return *suite.directories.back();
}

// A directory reached through a link that is not followed, or followed to
// outside the drive, and anything but a directory at a directory's name.
void report_linked_directories(const Suite& suite, Findings& findings) {
  for (const auto& d : suite.directories) {
    const CheckedFile file{d->dos(), d->host(), {}, false};
    switch (d->reach()) {
      case SuiteDirectory::Reach::refused: findings.add({file, "link", Severity::error, d->note()}); break;
      case SuiteDirectory::Reach::read_only: findings.add({file, "link", Severity::warning, d->note()}); break;
      case SuiteDirectory::Reach::not_directory:
        findings.add({file, "module-directory", Severity::error, "not a directory: the stations cannot use it"});
        break;
      default: break;
    }
  }
}

}  // namespace

const SuiteDirectory* Suite::directory(std::string_view dos_directory) const {
  const std::string full = paths.full_name(dos_directory);
  for (const auto& d : directories)
    if (d->dos() == full) return d.get();
  return nullptr;
}

CheckedFile Suite::file(const std::string& dos_name) const {
  const std::string full = paths.full_name(dos_name);
  const size_t cut = full.find_last_of('\\');
  const std::string dir = cut == std::string::npos ? "\\" : full.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? full : full.substr(cut + 1);
  if (const SuiteDirectory* d = directory(dir)) {
    CheckedFile f = d->file(name);
    f.dos = full;
    return f;
  }
  return {full, paths.host(dos_name), {}, false};
}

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
    // Shown as the directory's plain name: "--drive ." is /srv/varn, not /srv/varn/.
    std::filesystem::path drive = std::filesystem::absolute(*options.drive, ec).lexically_normal();
    if (!drive.has_filename() && drive.has_relative_path()) drive = drive.parent_path();
    suite.settings.drive = drive;
  }
  suite.paths = DosPaths(suite.settings.drive, suite.settings.drive_letters);

  open_directory(suite, "\\");
  const CheckedFile dat = suite.file(kModuleFile);
  std::vector<std::string> directories;
  for (const SuiteModuleEntry& m : suite_modules()) directories.emplace_back(m.default_directory);
  struct stat st {};
  if (::lstat(dat.host.c_str(), &st) != 0) {
    // varnpas writes VARN.DAT with the defaults at its first start; a drive
    // with none of the suite's directories either is no suite.
    bool any = false;
    for (const std::string& d : directories) {
      const SuiteDirectory& found = open_directory(suite, d);
      any = any || found.reach() != SuiteDirectory::Reach::missing;
    }
    if (!any) {
      return Status::invalid("no suite at " + suite.settings.drive.string() + ": neither " + kModuleFile +
                             " nor a module directory");
    }
  } else {
    read_module_file(dat, suite.settings.drive, directories, findings);
  }

  for (int i = 0; i < kSuiteModules; ++i) {
    SuiteModule m{i + 1, suite_modules()[i].setting, directories[i]};
    bool wanted = options.modules.empty();
    for (const std::string& name : options.modules) wanted = wanted || names_module(name, m);
    if (wanted) suite.modules.push_back(m);
  }
  for (const std::string& name : options.modules) {
    bool known = false;
    for (const SuiteModule& m : suite.modules) known = known || names_module(name, m);
    if (!known) return Status::invalid("--module " + name + ": no such module in " + kModuleFile);
  }
  open_directory(suite, "\\VARN\\");
  for (const SuiteModule& m : suite.modules)
    if (!m.directory.empty()) open_directory(suite, m.directory);
  report_linked_directories(suite, findings);
  // Sites install only some of the modules: directories that are not there
  // are worth one line, not a fault.
  std::string missing;
  int missing_count = 0;
  for (const SuiteModule& m : suite.modules) {
    const SuiteDirectory* d = m.directory.empty() ? nullptr : suite.directory(m.directory);
    if (d == nullptr || d->reach() != SuiteDirectory::Reach::missing) continue;
    missing += (missing_count++ == 0 ? "" : ", ") + table_text(suite.paths.full_name(m.directory));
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
