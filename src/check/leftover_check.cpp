/*
 * Walks the suite's directories and reports each temporary file that has gone stale, with removal
 * as its repair.
 */
#include "check/leftover_check.h"

#include <sys/stat.h>

#include <set>

#include "platform/files/leftovers.h"
#include "platform/files/temp_file.h"
#include "platform/values/ascii_text.h"

namespace varn::check {

bool temporary_name(std::string_view name) { return is_temporary_name(name); }

void check_leftovers(const Suite& suite, Findings& findings) {
  std::set<std::pair<dev_t, ino_t>> seen;
  for (const auto& dir : suite.directories) {
    struct stat st {};
    // Two entries of the suite may be the same directory; device and inode together tell, so its
    // files are reported once. The insert comes last, so only a directory that can be read counts
    // as seen.
    if (!dir->readable() || ::fstat(dir->fd(), &st) != 0 || !seen.insert({st.st_dev, st.st_ino}).second) continue;
    for (const std::string& name : dir->names()) {
      if (!temporary_name(name)) continue;
      const CheckedFile file = dir->file(name);
      if (!TempFile::is_stale(file.access)) continue;
      Finding f{file, "leftover", Severity::error,
                "a temporary file left by a station that was stopped (nobody holds it)"};
      f.action = RepairAction::remove_leftover;
      f.repair = "remove it";
      findings.add(std::move(f));
    }
  }
}

}  // namespace varn::check
