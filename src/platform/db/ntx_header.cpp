/*
 * Converts the index header page between its 1024 bytes and the in-memory structs. A new index
 * starts from for_key, which derives the page geometry from the key size; the caller fills in the
 * root before encode writes the page. The full decode accepts a page only when its fields agree
 * with each other, while the short head decode just extracts the four leading fields.
 */
#include "platform/db/ntx_header.h"

#include <algorithm>
#include <cstring>

#include "platform/db/byte_order.h"

namespace varn::db {

namespace {
// Neither overload checks bounds, so callers must have established the span's size first.
const char* chars(std::span<const uint8_t> b, size_t at) {
  return reinterpret_cast<const char*>(b.data() + at);
}
char* chars(std::span<uint8_t> b, size_t at) { return reinterpret_cast<char*>(b.data() + at); }
}  // namespace

NtxHeader NtxHeader::for_key(int key_size, int decimals, std::string expression, bool unique) {
  NtxHeader h;
  h.key_size = static_cast<uint16_t>(key_size);
  h.item_size = static_cast<uint16_t>(key_size + 8);
  h.decimals = static_cast<uint16_t>(decimals);
  // For a 10-byte key: 1022 / 20 - 1 = 50 items and half = 25. A page then needs 2 + 51 * 20 =
  // 1022 bytes, which fits in 1024.
  h.max_items = static_cast<uint16_t>(1022 / (key_size + 10) - 1);
  h.half = static_cast<uint16_t>(h.max_items / 2);
  h.expression = std::move(expression);
  h.unique = unique;
  return h;
}

Result<NtxHeader> NtxHeader::decode(std::span<const uint8_t> b) {
  // Must come first: the reads below use fixed offsets up to the unique flag at 278.
  if (b.size() < static_cast<size_t>(kNtxPageSize)) {
    return Status::corruption("truncated index header (" + std::to_string(b.size()) + " bytes)");
  }
  NtxHeader h;
  h.signature = get_u16(chars(b, 0));
  h.counter = get_u16(chars(b, 2));
  h.root = get_u32(chars(b, 4));
  h.free = get_u32(chars(b, 8));
  h.item_size = get_u16(chars(b, 12));
  h.key_size = get_u16(chars(b, 14));
  h.decimals = get_u16(chars(b, 16));
  h.max_items = get_u16(chars(b, 18));
  h.half = get_u16(chars(b, 20));
  h.unique = b[kNtxUniqueOffset] == 1;
  const char* expr = chars(b, kNtxExpressionOffset);
  // The length is bounded because a damaged field may have no terminating NUL.
  h.expression.assign(expr, strnlen(expr, kNtxExpressionSize));

  // All four kinds can be opened and walked; updatable() narrows this to two before a change.
  if (h.signature != kNtxSignatureNormal && h.signature != kNtxSignatureOld &&
      h.signature != kNtxSignatureCondition && h.signature != kNtxSignatureTemporary) {
    return Status::corruption("not an index (signature " + std::to_string(h.signature) + ")");
  }
  // Checked before the page arithmetic below, whose product then stays well within int.
  if (h.key_size < 1 || h.key_size > kNtxMaxKeySize) {
    return Status::corruption("key size " + std::to_string(h.key_size));
  }
  if (h.item_size != h.key_size + 8) {
    return Status::corruption("item size " + std::to_string(h.item_size) + " != key size " +
                              std::to_string(h.key_size) + " + 8");
  }
  // A page holds N, M + 1 offsets and M + 1 items.
  const int need = 2 + (h.max_items + 1) * (2 + h.item_size);
  if (h.max_items < 2 || need > kNtxPageSize) {
    return Status::corruption("max items " + std::to_string(h.max_items) + " for key size " +
                              std::to_string(h.key_size));
  }
  // Removal merges two pages below half into one: 2 * half must fit in M.
  if (h.half > h.max_items / 2) {
    return Status::corruption("half page " + std::to_string(h.half) + " > max items " +
                              std::to_string(h.max_items) + " / 2");
  }
  // Offset 0 is this header page, so it cannot be the root.
  if (h.root == 0 || h.root % kNtxPageSize != 0) {
    return Status::corruption("root page offset " + std::to_string(h.root));
  }
  // Zero passes here, since it means an empty free list.
  if (h.free % kNtxPageSize != 0) {
    return Status::corruption("free page offset " + std::to_string(h.free));
  }
  return h;
}

void NtxHeader::encode(std::span<uint8_t> out) const {
  // Clearing first supplies the NUL after the expression and the zeros of the unused tail.
  std::fill(out.begin(), out.begin() + kNtxPageSize, uint8_t{0});
  put_u16(chars(out, 0), signature);
  put_u16(chars(out, 2), counter);
  put_u32(chars(out, 4), root);
  put_u32(chars(out, 8), free);
  put_u16(chars(out, 12), item_size);
  put_u16(chars(out, 14), key_size);
  put_u16(chars(out, 16), decimals);
  put_u16(chars(out, 18), max_items);
  put_u16(chars(out, 20), half);
  // At most 255 bytes are copied, so the last byte of the field stays NUL.
  const size_t n = std::min(expression.size(), static_cast<size_t>(kNtxExpressionSize - 1));
  std::memcpy(chars(out, kNtxExpressionOffset), expression.data(), n);
  out[kNtxUniqueOffset] = unique ? 1 : 0;
}

// The offsets must stay in step with those in NtxHeader::decode and encode.
NtxHeaderHead NtxHeaderHead::decode(std::span<const uint8_t> b) {
  NtxHeaderHead h;
  h.signature = get_u16(chars(b, 0));
  h.counter = get_u16(chars(b, 2));
  h.root = get_u32(chars(b, 4));
  h.free = get_u32(chars(b, 8));
  return h;
}

}  // namespace varn::db
