// DuplicateHashes: which of millions of 64-bit hashes occur more than once,
// in one word of memory per hash. Hashes are kept in 256 buckets by their
// top byte as they come (256 streams of appends, kind to the caches), and
// each bucket is then searched on its own with a small open-addressing set
// that stays in the cache. A sort of the whole array, or one large set,
// would touch memory at random for every hash.
#pragma once

#include <cstdint>
#include <vector>

namespace varn::check {

class DuplicateHashes {
 public:
  // expected: about how many hashes will be added (to size the buckets).
  explicit DuplicateHashes(uint64_t expected);
  void add(uint64_t hash) { buckets_[hash >> 56].push_back(hash); }
  // The hashes added more than once, each once, ascending. Frees the
  // hashes kept.
  std::vector<uint64_t> repeated();
  // The same over the hashes of several, as if all were added to one (each
  // filled by a loop of its own over part of a table), bucket by bucket
  // in up to threads threads. Frees the hashes kept.
  static std::vector<uint64_t> repeated(std::vector<DuplicateHashes>& parts, unsigned threads);

 private:
  std::vector<std::vector<uint64_t>> buckets_;
};

}  // namespace varn::check
