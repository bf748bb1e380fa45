// NTX node pages (docs/formats.md, "NTX index"), with M items at most and item
// size I = K + 8:
//   offset      size      field
//        0         2      N, the keys on this page (0..M)
//        2    2(M+1)      u16 offsets of the item slots: entries 0..N-1 are the
//                         items in key order, entry N the extra item whose
//                         child leads to the keys above the last; N+1..M unused
//   2+2(M+1)   I(M+1)     item slots
// Item: u32 child page offset (0 in a leaf), u32 record number, K key bytes.
// Reads go through the offset array; writes lay the slots out in order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/ntx_header.h"
#include "platform/errors/result.h"

namespace varn::db {

// The sizes every page of one index shares, from its header.
struct NtxGeometry {
  int key_size = 0;
  int max_items = 0;
  int item_size() const { return key_size + 8; }
  int slot_base() const { return 2 + 2 * (max_items + 1); }
  static NtxGeometry of(const NtxHeader& h) { return {h.key_size, h.max_items}; }
};

// A node page as read: checked once by decode, then read in place.
// The view borrows the bytes: they must outlive it and stay unchanged.
class NtxPageView {
 public:
  // Corruption when N > M, a used offset lies outside the slot area, the
  // child pointers mix leaf (0) and node entries or are not page offsets, or
  // the keys are not in ascending order. Pre: geometry from a decoded header.
  static Result<NtxPageView> decode(std::span<const uint8_t> bytes, const NtxGeometry& geometry);
  // A view of bytes that decode() accepted before, without checking again.
  static NtxPageView trusted(std::span<const uint8_t> bytes, const NtxGeometry& geometry);

  int count() const { return count_; }
  bool leaf() const { return leaf_; }
  // Pre: 0 <= i <= count().
  uint32_t child(int i) const;
  // Pre: 0 <= i < count().
  uint32_t recno(int i) const;
  std::string_view key(int i) const;

 private:
  NtxPageView(const uint8_t* bytes, const NtxGeometry& g) : bytes_(bytes), geometry_(g) {}
  const uint8_t* item(int i) const;
  const uint8_t* bytes_;
  NtxGeometry geometry_;
  int count_ = 0;
  bool leaf_ = true;
};

// A node page being changed: its items in order and the child above the last.
struct NtxNode {
  std::vector<uint32_t> children;  // count() + 1 entries (all 0 in a leaf)
  std::vector<uint32_t> recnos;    // count() entries
  std::string keys;                // count() * key_size bytes
  int key_size = 0;

  int count() const { return static_cast<int>(recnos.size()); }
  bool leaf() const { return children.empty() || children[0] == 0; }
  std::string_view key(int i) const {
    return std::string_view(keys).substr(static_cast<size_t>(i) * key_size, key_size);
  }
  // Inserts the item at position i: the child below it, its record and key.
  void insert(int i, uint32_t child, uint32_t recno, std::string_view key);
  // Removes item i together with the child below it.
  void erase(int i);
  // Replaces the record and key of item i, keeping its child.
  void set_entry(int i, uint32_t recno, std::string_view key);

  static NtxNode from(const NtxPageView& view, int key_size);
  static NtxNode empty_leaf(int key_size);
  // Writes the page. Pre: count() <= geometry.max_items, out.size() >= 1024.
  void encode(std::span<uint8_t> out, const NtxGeometry& geometry) const;
};

// A free page: the offset of the next free page in its first 4 bytes.
uint32_t ntx_next_free(std::span<const uint8_t> page);
void ntx_encode_free(std::span<uint8_t> out, uint32_t next);

}  // namespace varn::db
