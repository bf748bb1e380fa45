// NtxHeader: page 0 of an NTX index file (docs/formats.md, "NTX index").
//   offset size  field
//        0    2  signature: 6 normal (written), 3 older form, 7 with a
//                condition, 0x0E temporary; only 3 and 6 may be updated
//        2    2  update counter, incremented (wrapping) on every change
//        4    4  offset of the root page
//        8    4  offset of the first free page, 0 none
//       12    2  item size = key size + 8
//       14    2  key size
//       16    2  decimals of a numeric key
//       18    2  max items per page (M)
//       20    2  half page: the fewest items a non-root page keeps
//       22  256  key expression, NUL-terminated
//      278    1  unique flag (1 unique)
//      279  745  zeros
// Every page reference is a byte offset, a multiple of kNtxPageSize.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/errors/result.h"

namespace varn::db {

inline constexpr int kNtxPageSize = 1024;
inline constexpr int kNtxExpressionOffset = 22;
inline constexpr int kNtxExpressionSize = 256;
inline constexpr int kNtxUniqueOffset = 278;
inline constexpr uint16_t kNtxSignatureNormal = 6;
inline constexpr uint16_t kNtxSignatureOld = 3;
inline constexpr uint16_t kNtxSignatureCondition = 7;
inline constexpr uint16_t kNtxSignatureTemporary = 0x0E;
// The largest key size whose pages still hold two items (M >= 2).
inline constexpr int kNtxMaxKeySize = 330;

struct NtxHeader {
  uint16_t signature = kNtxSignatureNormal;
  uint16_t counter = 0;
  uint32_t root = 0;
  uint32_t free = 0;
  uint16_t item_size = 0;
  uint16_t key_size = 0;
  uint16_t decimals = 0;
  uint16_t max_items = 0;
  uint16_t half = 0;
  std::string expression;
  bool unique = false;

  // A header for a new index: signature 6, M = floor(1022 / (K + 10)) - 1,
  // half = floor(M / 2). Pre: 1 <= key_size <= kNtxMaxKeySize.
  static NtxHeader for_key(int key_size, int decimals, std::string expression, bool unique);

  // Checks every field the index relies on; corruption names the first that
  // is inconsistent. Pre: none (bytes may be any length, any content).
  static Result<NtxHeader> decode(std::span<const uint8_t> bytes);
  // Writes the whole header page. Pre: out.size() >= kNtxPageSize.
  void encode(std::span<uint8_t> out) const;

  // True iff stations may change an index with this signature.
  bool updatable() const {
    return signature == kNtxSignatureNormal || signature == kNtxSignatureOld;
  }
};

// The first 12 bytes of the header, which change with every update; read
// afresh under the index lock. Pre: bytes.size() >= 12.
struct NtxHeaderHead {
  uint16_t signature = 0;
  uint16_t counter = 0;
  uint32_t root = 0;
  uint32_t free = 0;
  static NtxHeaderHead decode(std::span<const uint8_t> bytes);
};
inline constexpr int kNtxHeaderHeadSize = 12;

}  // namespace varn::db
