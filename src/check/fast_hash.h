// bytes_hash: a 64-bit hash of a short run of bytes, two words at a time
// with a 64x64->128 multiply folded (a few cycles for a 30-byte key), for
// the checker's sums and duplicate searches over millions of records. Not
// for anything an attacker's collisions could hurt: a collision only hides
// a finding the sums would otherwise give, as any sum must.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varn::check {

namespace hash_detail {

__extension__ typedef unsigned __int128 Wide;

inline uint64_t fold(uint64_t a, uint64_t b) {
  const Wide r = static_cast<Wide>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

inline uint64_t word(const char* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

constexpr uint64_t k0 = 0xa0761d6478bd642full, k1 = 0xe7037ed1a0b428dbull, k2 = 0x8ebc6af09c88c6e3ull;

}  // namespace hash_detail

inline uint64_t bytes_hash(const char* p, size_t n, uint64_t seed = 0) {
  using namespace hash_detail;
  uint64_t h = seed ^ k0 ^ (n * k2);
  size_t i = 0;
  for (; i + 16 <= n; i += 16) h = fold(word(p + i) ^ k1 ^ h, word(p + i + 8) ^ k2);
  // The last 1..15 bytes as two words, read without running past the end
  // (words that overlap where the rest is short).
  uint64_t a = 0, b = 0;
  const size_t rest = n - i;
  const char* q = p + i;
  if (rest >= 8) {
    a = word(q);
    b = word(q + rest - 8);
  } else if (rest >= 4) {
    uint32_t x, y;
    std::memcpy(&x, q, 4);
    std::memcpy(&y, q + rest - 4, 4);
    a = (static_cast<uint64_t>(x) << 32) | y;
  } else if (rest > 0) {
    a = (static_cast<uint64_t>(static_cast<unsigned char>(q[0])) << 16) |
        (static_cast<uint64_t>(static_cast<unsigned char>(q[rest / 2])) << 8) |
        static_cast<unsigned char>(q[rest - 1]);
  }
  h = fold(a ^ k1 ^ h, b ^ k2 ^ rest);
  return fold(h ^ k0, k1 ^ n);
}

}  // namespace varn::check
