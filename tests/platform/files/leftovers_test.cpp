// What killed stations left behind: removed once provably stale, never
// while a live station (another process) is at work on it.
#include "platform/files/leftovers.h"

#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/files/temp_file.h"
#include "support/station.h"
#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;
using testing::write_bytes;

void make_old(const std::filesystem::path& file) {
  const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::lutimes(file.c_str(), long_ago), 0);
}

TEST(Leftovers, TheTemporaryNames) {
  for (const char* name : {"VPAB12CD.$$T", "db12ab34.$$t", "VARNPAS.$$$", "VARN.DAT.a1B2c3", "VDX1Y2Z3.$$T"})
    EXPECT_TRUE(is_temporary_name(name)) << name;
  for (const char* name : {".$$T", "PASSWORD.DBF", "VARN.DAT", "VARN.DAT.BAK", "VARNPAS.$$", "VARNERR.TXT"})
    EXPECT_FALSE(is_temporary_name(name)) << name;
}

TEST(Leftovers, StaleOnesGoAndWhatALiveStationHoldsStays) {
  TempDir dir;
  const auto in = [&](const char* name) { return dir.path() / name; };
  // A killed station's copy of a password table, structure table and
  // VARN.DAT rewrite of an earlier version: old, nobody holds them.
  auto killed = TempFile::create(dir.path(), "VP", ".$$T");
  ASSERT_TRUE(killed.is_ok());
  const auto killed_copy = killed->release();
  for (const char* name : {"VARNPAS.$$$", "VARN.DAT.X1Y2Z3"}) write_bytes(in(name), "left");
  // Kept: a file that is no temporary, a young temporary, a link.
  write_bytes(in("NOTES.DBF"), "table");
  write_bytes(in("YOUNG.$$T"), "being made");
  ASSERT_EQ(::symlink(in("NOTES.DBF").c_str(), in("LINKED.$$T").c_str()), 0);
  for (const auto& name : {killed_copy, in("VARNPAS.$$$"), in("VARN.DAT.X1Y2Z3"), in("NOTES.DBF")}) make_old(name);

  // Another station at work on a temporary of its own for long.
  testing::Station live([&](testing::StationLink& link) {
    auto temp = TempFile::create(dir.path(), "NX", ".$$T");
    if (!temp.is_ok()) return 1;
    link.report(temp->path().string());
    link.receive();
    return 0;
  });
  const auto held = live.read_line();
  ASSERT_TRUE(held.has_value());
  make_old(*held);

  EXPECT_EQ(remove_stale_leftovers(dir.path()), 3);
  for (const auto& gone : {killed_copy, in("VARNPAS.$$$"), in("VARN.DAT.X1Y2Z3")})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(gone))) << gone;
  for (const auto& kept : {std::filesystem::path(*held), in("NOTES.DBF"), in("YOUNG.$$T"), in("LINKED.$$T")})
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(kept))) << kept;

  // Once its station is killed, the last one is stale too.
  live.kill(SIGKILL);
  EXPECT_EQ(live.wait(), 128 + SIGKILL);
  make_old(*held);
  EXPECT_EQ(remove_stale_leftovers(dir.path()), 1);
  EXPECT_FALSE(std::filesystem::exists(*held));
}

}  // namespace
}  // namespace varn
