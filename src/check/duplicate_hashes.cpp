#include "check/duplicate_hashes.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <thread>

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
  std::vector<DuplicateHashes> parts;
  parts.push_back(std::move(*this));
  std::vector<uint64_t> found = repeated(parts, 1);
  *this = std::move(parts.front());
  return found;
}

std::vector<uint64_t> DuplicateHashes::repeated(std::vector<DuplicateHashes>& parts, unsigned threads) {
  // Bucket b of every part holds the hashes whose top byte is b: each
  // bucket is one search, and a thread takes every threads-th bucket.
  std::vector<std::vector<uint64_t>> found(std::max(1u, threads));
  auto search = [&](unsigned thread) {
    std::vector<uint64_t> set;
    std::vector<uint8_t> reported;
    for (size_t b = thread; b < kBuckets; b += found.size()) {
      size_t size = 0;
      for (const DuplicateHashes& part : parts) size += part.buckets_[b].size();
      // A slot holds a hash, or 0 for none; the hash 0 is counted apart.
      const size_t slots = std::bit_ceil(std::max<size_t>(16, size * 2));
      const size_t mask = slots - 1;
      set.assign(slots, 0);
      reported.assign(slots, 0);
      size_t zeros = 0;
      for (DuplicateHashes& part : parts) {
        for (uint64_t h : part.buckets_[b]) {
          if (h == 0) {
            if (zeros++ == 1) found[thread].push_back(0);
            continue;
          }
          size_t i = static_cast<size_t>((h * 0x9E3779B97F4A7C15ull) >> 40) & mask;
          while (set[i] != 0 && set[i] != h) i = (i + 1) & mask;
          if (set[i] == h) {
            if (!reported[i]) found[thread].push_back(h);
            reported[i] = 1;
          }
          set[i] = h;
        }
        part.buckets_[b] = {};
      }
    }
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < found.size(); ++t) helpers.emplace_back(search, t);
  search(0);
  for (std::thread& h : helpers) h.join();
  std::vector<uint64_t> all;
  for (const std::vector<uint64_t>& f : found) all.insert(all.end(), f.begin(), f.end());
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace varn::check
