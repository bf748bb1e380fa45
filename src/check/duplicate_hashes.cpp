#include "check/duplicate_hashes.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/files/file_io.h"

namespace varn::check {

namespace {

constexpr size_t kBuckets = 256;

// Where a search keeps its set and what it found, reused bucket by bucket.
struct Search {
  std::vector<uint64_t> set;
  std::vector<uint8_t> reported;
  std::vector<uint64_t> found;
  bool read_failed = false;

  // The hashes of hashes repeated: into found, each once.
  void run(const std::vector<uint64_t>& hashes) {
    // A slot holds a hash, or 0 for none; the hash 0 is counted apart.
    const size_t slots = std::bit_ceil(std::max<size_t>(16, hashes.size() * 2));
    const size_t mask = slots - 1;
    set.assign(slots, 0);
    reported.assign(slots, 0);
    size_t zeros = 0;
    for (uint64_t h : hashes) {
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
  }
};

}  // namespace

DuplicateHashes::DuplicateHashes(uint64_t expected) : buckets_(kBuckets) {
  // The mean and a few deviations more, so that a bucket rarely grows
  // before it is written out.
  const double mean = static_cast<double>(expected) / kBuckets;
  const size_t room = std::min(kChunk, static_cast<size_t>(mean + 4 * std::sqrt(mean) + 16));
  for (Bucket& b : buckets_) b.held.reserve(room);
}

void DuplicateHashes::spill(size_t bucket) {
  if (file_failed_) return;  // kept in memory
  if (!file_.is_open()) {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::temp_directory_path(ec);
    auto made = ec ? Result<OwnedFd>(Status::not_found(dir.string())) : file_io::create_unnamed(dir);
    if (!made) {
      file_failed_ = true;
      return;
    }
    file_ = std::move(*made);
    file_name_ = dir / "(hashes)";
  }
  Bucket& b = buckets_[bucket];
  const std::string_view bytes(reinterpret_cast<const char*>(b.held.data()), b.held.size() * sizeof(uint64_t));
  if (!file_io::write_at(file_.get(), bytes, file_end_, file_name_)) {
    file_failed_ = true;
    return;
  }
  b.chunks.push_back(file_end_);
  file_end_ += b.held.size() * sizeof(uint64_t);
  b.held.clear();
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
  std::vector<Search> searches(std::max(1u, threads));
  auto search = [&](unsigned thread) {
    Search& s = searches[thread];
    std::vector<uint64_t> hashes;
    for (size_t b = thread; b < kBuckets; b += searches.size()) {
      size_t size = 0;
      for (const DuplicateHashes& part : parts)
        size += part.buckets_[b].held.size() + part.buckets_[b].chunks.size() * kChunk;
      // A bucket too large for one set is searched in slices by the
      // hashes' next bits, each slice reading the bucket through again.
      const uint64_t slices = (size + kSetLimit - 1) / kSetLimit;
      for (uint64_t slice = 0; slice < std::max<uint64_t>(slices, 1); ++slice) {
        hashes.clear();
        auto take = [&](const uint64_t* h, size_t n) {
          for (size_t i = 0; i < n; ++i)
            if (slices <= 1 || (((h[i] >> 32) & 0xFFFFFF) * slices >> 24) == slice) hashes.push_back(h[i]);
        };
        std::vector<uint64_t> chunk(kChunk);
        for (const DuplicateHashes& part : parts) {
          for (uint64_t at : part.buckets_[b].chunks) {
            size_t got = 0;
            if (!file_io::read_at(part.file_.get(), chunk.data(), kChunk * sizeof(uint64_t), at, got,
                                  part.file_name_) ||
                got < kChunk * sizeof(uint64_t))
              s.read_failed = true;
            else take(chunk.data(), kChunk);
          }
          take(part.buckets_[b].held.data(), part.buckets_[b].held.size());
        }
        s.run(hashes);
      }
      for (DuplicateHashes& part : parts) part.buckets_[b] = {};
    }
    s.set = {};
    s.reported = {};
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < searches.size(); ++t) helpers.emplace_back(search, t);
  search(0);
  for (std::thread& h : helpers) h.join();
  std::vector<uint64_t> all;
  for (const Search& s : searches) all.insert(all.end(), s.found.begin(), s.found.end());
  std::sort(all.begin(), all.end());
  return all;
}

}  // namespace varn::check
