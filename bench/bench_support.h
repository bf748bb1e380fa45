// What the benchmarks share: a scratch directory removed with its files, the
// run's own scratch directory under the build tree, the process's peak
// memory, and the settings of a drive.
#pragma once

#include <errno.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/settings/settings.h"

namespace varn::bench {

// A fresh directory under parent named prefix-XXXXXX, removed with
// everything in it when the object goes. Aborts when none can be made.
class ScratchDir {
 public:
  explicit ScratchDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path(),
                      const std::string& prefix = "varn-bench") {
    std::string pattern = (parent / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The run's scratch directory: under the build tree (not a memory-backed
// /tmp, so file sizes are honest), named after the benchmark program, made
// at first use and removed at exit.
inline const std::filesystem::path& work_dir() {
  static const ScratchDir dir(VARN_BINARY_DIR, program_invocation_short_name);
  return dir.path();
}

// The process's peak resident set so far (getrusage), in MB.
inline double peak_rss_mb() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Settings with the drive at drive, the rest as shipped.
inline Settings settings_for(const std::filesystem::path& drive) {
  Settings s;
  s.drive = drive;
  return s;
}

}  // namespace varn::bench
