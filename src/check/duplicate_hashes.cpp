#include "check/duplicate_hashes.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace varn::check {

namespace {

constexpr size_t kBuckets = 256;

}  // namespace

DuplicateHashes::DuplicateHashes(uint64_t expected) : buckets_(kBuckets) {
  // The mean and a few deviations more, so that a bucket rarely grows.
  const double mean = static_cast<double>(expected) / kBuckets;
  const size_t room = static_cast<size_t>(mean + 4 * std::sqrt(mean) + 16);
  for (auto& b : buckets_) b.reserve(room);
}

std::vector<uint64_t> DuplicateHashes::repeated() {
  std::vector<uint64_t> found;
  std::vector<uint64_t> set;
  std::vector<uint8_t> reported;
  for (auto& bucket : buckets_) {
    // A slot holds a hash, or 0 for none; the hash 0 is counted apart.
    const size_t slots = std::bit_ceil(std::max<size_t>(16, bucket.size() * 2));
    const size_t mask = slots - 1;
    set.assign(slots, 0);
    reported.assign(slots, 0);
    size_t zeros = 0;
    for (uint64_t h : bucket) {
      if (h == 0) {
        if (zeros++ == 1) found.push_back(0);
        continue;
      }
      size_t i = static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 40) & mask;
      while (set[i] != 0 && set[i] != h) i = (i + 1) & mask;
      if (set[i] == h) {
        if (!reported[i]) found.push_back(h);
        reported[i] = 1;
      }
      set[i] = h;
    }
    bucket = {};
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace varn::check
