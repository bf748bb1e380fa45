// DuplicateHashes: which of millions of 64-bit hashes occur more than once,
// in memory that does not grow with their number. Hashes are kept in 256
// buckets by their top byte as they come (256 streams of appends, kind to
// the caches); a bucket that reaches kChunk hashes is written out to an
// unnamed temporary file (O_TMPFILE in the system's temporary directory,
// never the suite's) and starts again. Each bucket is then read back and
// searched on its own with a small open-addressing set that stays in the
// cache; a bucket too large for that (tables of tens of millions) is
// searched in slices by the hashes' next bits, reading it once for each
// slice (so the time grows faster than the count there). So a part holds at most
// 256 x kChunk hashes (2 MB) and a search a set of kSetLimit, whatever the
// count. Where no unnamed file can be made (a temporary directory on a file
// system without them, which would keep a named one as a leftover) the
// hashes stay in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/files/owned_fd.h"

namespace varn::check {

class DuplicateHashes {
 public:
  static constexpr size_t kChunk = 1024;       // hashes a bucket holds before it is written out
  static constexpr size_t kSetLimit = 64 * 1024;  // hashes searched in one set

  // expected: about how many hashes will be added (to size the buckets).
  explicit DuplicateHashes(uint64_t expected);
  DuplicateHashes(DuplicateHashes&& other) noexcept = default;
  DuplicateHashes& operator=(DuplicateHashes&& other) noexcept = default;
  DuplicateHashes(const DuplicateHashes&) = delete;

  void add(uint64_t hash) {
    std::vector<uint64_t>& b = buckets_[hash >> 56].held;
    b.push_back(hash);
    if (b.size() == kChunk) spill(hash >> 56);
  }
  // The hashes added more than once, each once, ascending. Frees the
  // hashes kept.
  std::vector<uint64_t> repeated();
  // The same over the hashes of several, as if all were added to one (each
  // filled by a loop of its own over part of a table), bucket by bucket
  // in up to threads threads. Frees the hashes kept.
  static std::vector<uint64_t> repeated(std::vector<DuplicateHashes>& parts, unsigned threads);

 private:
  struct Bucket {
    std::vector<uint64_t> held;    // not written out yet
    std::vector<uint64_t> chunks;  // offsets of its chunks of kChunk hashes in the file
  };
  void spill(size_t bucket);

  std::vector<Bucket> buckets_;
  OwnedFd file_;  // the unnamed file, once a bucket was written out
  std::filesystem::path file_name_;  // its directory's, for the file seam
  uint64_t file_end_ = 0;
  bool file_failed_ = false;
};

}  // namespace varn::check
