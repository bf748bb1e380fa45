// A directory is swept of stale temporaries once per run, however its path
// is spelt, and each directory on its own first visit.
#include "platform/files/leftover_sweeps.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;
using testing::write_bytes;

void plant_stale(const std::filesystem::path& file) {
  write_bytes(file, "left by a killed station");
  const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::lutimes(file.c_str(), long_ago), 0);
}

TEST(LeftoverSweeps, EachDirectoryOnceARun) {
  TempDir dir;
  const auto module = dir.path() / "VARNPOS";
  std::filesystem::create_directory(module);
  plant_stale(dir.path() / "VARNPAS.$$$");
  plant_stale(module / "VPAB12CD.$$T");

  LeftoverSweeps sweeps;
  EXPECT_EQ(sweeps.sweep_once(dir.path()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "VARNPAS.$$$"));

  // Left after the first sweep: stays for the rest of the run, whichever
  // spelling of the directory the program looks through.
  plant_stale(dir.path() / "DBQW34ER.$$T");
  for (const auto& spelling : {dir.path(), dir.path() / ".", dir.path() / "", module / ".."})
    EXPECT_EQ(sweeps.sweep_once(spelling), 0) << spelling;
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "DBQW34ER.$$T"));

  // Another directory is its own first visit; a new run sweeps again.
  EXPECT_EQ(sweeps.sweep_once(module / "."), 1);
  EXPECT_EQ(sweeps.sweep_once(module), 0);
  EXPECT_EQ(LeftoverSweeps().sweep_once(dir.path()), 1);
}

}  // namespace
}  // namespace varn
