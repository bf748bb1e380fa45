// The index build's sorter: pairs come out in key order (bytes unsigned),
// equal keys in record order, whether the run stays in memory or spills,
// for keys that share long prefixes, differ in one late byte, or are equal.
#include "platform/db/ntx_key_sorter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace varn::db {
namespace {

using varn::testing::TempDir;

using Pair = std::pair<std::string, uint32_t>;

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
    for (size_t run_bytes : {size_t{1} << 20, size_t{16} << 10}) {
      SCOPED_TRACE(std::string(c.what) + (run_bytes < (1u << 20) ? ", spilled" : ", in memory"));
      NtxKeySorter sorter(c.key_size, dir.path(), run_bytes);
      std::vector<Pair> expected;
      // Record numbers in an order unlike the keys', some above 2^24.
      for (int i = 0; i < c.keys; ++i) {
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

}  // namespace
}  // namespace varn::db
