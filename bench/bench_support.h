// What the benchmarks share: the run's own scratch directory under the build
// tree (a TempDir of the tests' support), the process's peak memory, and the
// settings of a drive.
#pragma once

#include <errno.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/settings/settings.h"
#include "support/temp_dir.h"

namespace varn::bench {

// The run's scratch directory: under the build tree (not a memory-backed
// /tmp, so file sizes are honest), named after the benchmark program, made
// at first use and removed at exit.
inline const std::filesystem::path& work_dir() {
  static const testing::TempDir dir(VARN_BINARY_DIR, program_invocation_short_name);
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
