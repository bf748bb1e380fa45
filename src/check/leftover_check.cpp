#include "check/leftover_check.h"

#include <set>

#include "platform/files/leftovers.h"
#include "platform/files/temp_file.h"
#include "platform/values/ascii_text.h"

namespace varn::check {

namespace {

}  // namespace

bool temporary_name(std::string_view name) { return is_temporary_name(name); }

void check_leftovers(const Suite& suite, Findings& findings) {
  std::vector<std::string> directories{"\\", "\\VARN\\"};
  for (const SuiteModule& m : suite.modules)
    if (!m.directory.empty()) directories.push_back(m.directory);
  std::set<std::filesystem::path> seen;
  for (const std::string& dos_dir : directories) {
    const std::filesystem::path dir = suite.paths.host(dos_dir);
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) continue;
    if (!seen.insert(std::filesystem::weakly_canonical(dir, ec)).second) continue;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
      const std::string name = entry.path().filename().string();
      if (!temporary_name(name) || !TempFile::is_stale(entry.path())) continue;
      // The root's name already ends in a backslash, so adding another would give two before the
      // file name.
      const std::string dos = dos_dir == "\\" ? "\\" + ascii_upper(name) : suite.paths.full_name(dos_dir) + "\\" + ascii_upper(name);
      Finding f{{dos, entry.path()}, "leftover", Severity::error,
                "a temporary file left by a station that was stopped (nobody holds it)"};
      f.action = RepairAction::remove_leftover;
      f.repair = "remove it";
      findings.add(std::move(f));
    }
  }
}

}  // namespace varn::check
