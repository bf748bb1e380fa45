// DuplicateHashes against a sort of the same hashes: every hash added more
// than once is named once, including 0 and hashes that share a bucket,
// whether they were added to one or dealt out to several.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "check/duplicate_hashes.h"

namespace varn::check {
namespace {

std::vector<uint64_t> repeated_by_sort(std::vector<uint64_t> all) {
  std::sort(all.begin(), all.end());
  std::vector<uint64_t> out;
  for (size_t i = 1; i < all.size(); ++i)
    if (all[i] == all[i - 1] && (out.empty() || out.back() != all[i])) out.push_back(all[i]);
  return out;
}

TEST(DuplicateHashes, NamesEachRepeatedHashOnceAsASortWould) {
  std::mt19937_64 random(7);
  for (size_t n : {0u, 1u, 5u, 3000u, 200000u}) {
    SCOPED_TRACE(n);
    std::vector<uint64_t> all;
    for (size_t i = 0; i < n; ++i) all.push_back(random());
    // Repeats: twice, three times, zero, and many in one bucket.
    for (size_t i = 0; i + 3 < n; i += 97) all.push_back(all[i]);
    for (size_t i = 0; i + 3 < n; i += 991) all.push_back(all[i + 1]), all.push_back(all[i + 1]);
    if (n > 0) all.insert(all.end(), {0, 0, 0, 0x42ull << 56, 0x42ull << 56, (0x42ull << 56) | 1});
    std::shuffle(all.begin(), all.end(), random);
    DuplicateHashes found(all.size() / 2);
    for (uint64_t h : all) found.add(h);
    EXPECT_EQ(found.repeated(), repeated_by_sort(all));
    // The same hashes dealt out to three parts, searched in two threads: a
    // hash repeated across parts counts as one repeated within one.
    std::vector<DuplicateHashes> parts;
    for (int p = 0; p < 3; ++p) parts.emplace_back(all.size() / 3);
    for (size_t i = 0; i < all.size(); ++i) parts[i % 3].add(all[i]);
    EXPECT_EQ(DuplicateHashes::repeated(parts, 2), repeated_by_sort(all));
  }
}

// Past the memory a part holds, buckets are written out and read back, and
// a bucket too large for one set is searched in slices: the same answer.
TEST(DuplicateHashes, HashesWrittenOutAndSearchedInSlicesAreAllFound) {
  std::mt19937_64 random(11);
  std::vector<uint64_t> all;
  // Most in one bucket, so that it is searched in slices.
  for (size_t i = 0; i < 3 * DuplicateHashes::kSetLimit; ++i) all.push_back((0x17ull << 56) | (random() >> 8));
  for (size_t i = 0; i < 300'000; ++i) all.push_back(random());
  for (size_t i = 0; i < all.size(); i += 1001) all.push_back(all[i]);
  std::shuffle(all.begin(), all.end(), random);
  std::vector<DuplicateHashes> parts;
  for (int p = 0; p < 2; ++p) parts.emplace_back(all.size() / 2);
  for (size_t i = 0; i < all.size(); ++i) parts[i % 2].add(all[i]);
  EXPECT_EQ(DuplicateHashes::repeated(parts, 3), repeated_by_sort(all));
}

}  // namespace
}  // namespace varn::check
