// The index build's sorter: pairs come out in key order (bytes unsigned),
// equal keys in record order, whether the run stays in memory or spills,
// for keys that share long prefixes, differ in one late byte, or are equal;
// and the spill file is a temporary that no build leaves behind.
#include "platform/db/ntx_key_sorter.h"

#include <gtest/gtest.h>
#include <sys/time.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/fault_plan.h"
#include "platform/files/leftovers.h"
#include "support/station.h"
#include "support/temp_dir.h"

namespace varn::db {
namespace {

using varn::testing::TempDir;

using Pair = std::pair<std::string, uint32_t>;

// The key arrives as a bare pointer, so exactly key_size bytes are copied, with no terminator
// looked for. A failed visit is recorded without ending the test, and the pairs seen so far are
// still returned.
std::vector<Pair> sorted_by(NtxKeySorter& sorter, int key_size) {
  std::vector<Pair> out;
  EXPECT_TRUE(sorter.visit([&](const char* key, uint32_t recno) {
    out.emplace_back(std::string(key, static_cast<size_t>(key_size)), recno);
    return Status::ok();
  }));
  return out;
}

TEST(NtxKeySorter, OrdersByKeyBytesThenRecordNumberInMemoryAndSpilled) {
  TempDir dir;
  // The fixed seed makes every run draw the same keys. Both run sizes draw from this one
  // generator, so each gets keys of its own, and the expected pairs are built anew for each.
  std::mt19937 random(7);
  struct Case {
    const char* what;
    int key_size;
    int keys;
    std::function<std::string(int)> key;  // of key_size bytes
  };
  const auto with_prefix = [&](int size, int varying) {
    return [size, varying, &random](int) {
      std::string k(static_cast<size_t>(size), 'P');
      // 0xE1 is 225 unsigned but negative as a signed char, so a signed comparison would put it
      // before 'a' instead of after 'd'. With five possible bytes, one varying byte gives at most
      // 5 distinct keys among 5000, so record numbers decide most of the order.
      for (int i = size - varying; i < size; ++i) k[i] = static_cast<char>(random() % 3 == 0 ? 0xE1 : 'a' + random() % 4);
      return k;
    };
  };
  const Case cases[] = {
      {"a long shared prefix, the last bytes varying", 30, 20000, with_prefix(30, 3)},
      {"one varying byte at the end of a long key", 100, 5000, with_prefix(100, 1)},
      {"short keys, bytes above 127", 4, 20000, with_prefix(4, 4)},
      {"every key equal", 10, 3000, [](int) { return std::string(10, 'S'); }},
      {"keys of a word and a half", 12, 20000, with_prefix(12, 6)},
  };
  for (const Case& c : cases) {
    // The largest case holds 600,000 bytes of keys, under the 1,048,576 of the first size; the
    // smallest holds 30,000, over the 16,384 of the second.
    for (size_t run_bytes : {size_t{1} << 20, size_t{16} << 10}) {
      SCOPED_TRACE(std::string(c.what) + (run_bytes < (1u << 20) ? ", spilled" : ", in memory"));
      NtxKeySorter sorter(c.key_size, dir.path(), run_bytes);
      std::vector<Pair> expected;
      // Record numbers in an order unlike the keys', some above 2^24.
      for (int i = 0; i < c.keys; ++i) {
        // With 20000 keys, i = 0 gives 800,000,000 and i = 1 gives 19999. No number repeats within
        // a case, so the expected order has no ties left.
        const uint32_t recno = static_cast<uint32_t>(c.keys - i) * (i % 2 ? 1u : 40000u);
        expected.emplace_back(c.key(i), recno);
        ASSERT_TRUE(sorter.add(expected.back().first, recno));
      }
      ASSERT_TRUE(sorter.finish());
      std::sort(expected.begin(), expected.end());  // std::string compares bytes unsigned
      EXPECT_EQ(sorted_by(sorter, c.key_size), expected);
      EXPECT_EQ(sorter.count(), static_cast<uint64_t>(c.keys));
    }
  }
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Adds keys until the sorter has spilled, and some more.
Status add_past_a_spill(NtxKeySorter& sorter) {
  // 7919 shares no factor with 100000, so no number repeats, and they wrap out of order: i = 12
  // gives 95028, i = 13 gives 2947.
  for (uint32_t i = 1; i <= 3000; ++i) {
    Status s = sorter.add(std::to_string(i * 7919 % 100000) + "     ", i);
    if (!s) return s;
  }
  return Status::ok();
}

TEST(NtxKeySorter, TheSpillIsALockedTemporaryThatGoesWithTheSorter) {
  TempDir dir;
  std::filesystem::path spill;
  {
    // The inner scope destroys the sorter before the directory is listed for the last time.
    NtxKeySorter sorter(10, dir.path(), 16 << 10);
    ASSERT_TRUE(add_past_a_spill(sorter));
    ASSERT_TRUE(sorter.finish());
    const auto names = names_in(dir.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(is_temporary_name(names[0])) << names[0];
    EXPECT_TRUE(names[0].starts_with("KS")) << names[0];
    spill = dir.path() / names[0];
    // Access and modification times go back to 1970, so age cannot be what keeps the file from
    // counting as stale.
    const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::lutimes(spill.c_str(), long_ago), 0);
    EXPECT_FALSE(TempFile::is_stale(spill));  // the sorter still holds it
    EXPECT_EQ(remove_stale_leftovers(dir.path()), 0);
    EXPECT_EQ(sorted_by(sorter, 10).size(), 3000u);
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

TEST(NtxKeySorter, AFailedSpillSaysSoAndLeavesNothing) {
  TempDir dir;
  for (FileCall call : {FileCall::open, FileCall::write, FileCall::read}) {
    SCOPED_TRACE(static_cast<int>(call));
    // The fault outlives the sorter declared below, so the spill must be removed while these calls
    // still fail.
    ScopedFault broken(Fault(call, 1, EIO).from_then_on().on_paths_with(".$$T"));
    // A Status tests true on success, so each later step runs only if those before it succeeded,
    // and the first error is the one kept.
    Status failed;
    {
      NtxKeySorter sorter(10, dir.path(), 16 << 10);
      failed = add_past_a_spill(sorter);
      if (failed) failed = sorter.finish();
      if (failed) failed = sorter.visit([](const char*, uint32_t) { return Status::ok(); });
    }
    EXPECT_EQ(failed.os_error(), EIO) << failed.to_string();
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
  }
}

TEST(NtxKeySorter, AKilledSortersSpillIsALeftoverThatTheCleanUpRemoves) {
  TempDir dir;
  testing::Station sorting([&](testing::StationLink& link) {
    NtxKeySorter sorter(10, dir.path(), 16 << 10);
    if (!add_past_a_spill(sorter)) return 1;
    link.report("spilled");
    // Nothing is ever sent, so the station blocks here with its sorter alive and the spill in
    // place.
    link.receive();  // killed here
    return 0;
  });
  ASSERT_EQ(sorting.read_line(), "spilled");
  const auto names = names_in(dir.path());
  ASSERT_EQ(names.size(), 1u);
  sorting.kill(SIGKILL);
  // SIGKILL runs no destructors, so the file stays. Waiting for the process to end comes before
  // the clean-up, since its lock goes only with it.
  EXPECT_EQ(sorting.wait(), 128 + SIGKILL);
  const auto spill = dir.path() / names[0];
  const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
  ASSERT_EQ(::lutimes(spill.c_str(), long_ago), 0);
  EXPECT_EQ(remove_stale_leftovers(dir.path()), 1);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace varn::db
