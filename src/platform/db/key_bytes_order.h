// compare_key_bytes: the order of stored keys (memcmp's: unsigned bytes,
// first difference decides), a word at a time and inline. Index walks and
// sorts compare short keys millions of times, and a library call per
// comparison costs more than the comparison.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace varn::db {

// Negative, zero or positive as a's n bytes sort before, with or after b's.
inline int compare_key_bytes(const char* a, const char* b, size_t n) {
  auto word = [](const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
    return w;
  };
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const uint64_t x = word(a + i), y = word(b + i);
    if (x != y) return x < y ? -1 : 1;
  }
  if (i == n) return 0;
  if (n >= 8) {
    // The last word again, overlapping bytes already found equal.
    const uint64_t x = word(a + n - 8), y = word(b + n - 8);
    return x == y ? 0 : (x < y ? -1 : 1);
  }
  for (; i < n; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

}  // namespace varn::db
