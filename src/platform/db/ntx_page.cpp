/*
 * Turns the raw bytes of an index page into a view or an editable node, and a node back into
 * bytes. A view reads in place, each access going through the page's offset array, so decode
 * proves the offsets before the accessors follow them. To change a page, from copies a view into a
 * node's parallel arrays, insert, erase and set_entry edit those, and encode lays the result out
 * afresh. Free pages have their own form, just a link to the next one.
 */
#include "platform/db/ntx_page.h"

#include <algorithm>
#include <cstring>

#include "platform/db/byte_order.h"
#include "platform/db/key_bytes_order.h"

namespace varn::db {

namespace {
const char* chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }
char* chars(uint8_t* p) { return reinterpret_cast<char*>(p); }
}  // namespace

Result<NtxPageView> NtxPageView::decode(std::span<const uint8_t> bytes, const NtxGeometry& g) {
  if (bytes.size() < static_cast<size_t>(kNtxPageSize)) {
    return Status::corruption("short index page");
  }
  NtxPageView v(bytes.data(), g);
  const int n = get_u16(chars(bytes.data()));
  // Checked before the loops, which read n + 1 entries of the offset array and rely on this bound.
  if (n > g.max_items) {
    return Status::corruption("page holds " + std::to_string(n) + " keys, more than " +
                              std::to_string(g.max_items));
  }
  v.count_ = n;
  const int lowest = g.slot_base();
  // The last start at which a whole item still fits: with 10-byte keys an item is 18 bytes, so
  // 1024 - 18 = 1006.
  const int highest = kNtxPageSize - g.item_size();
  for (int i = 0; i <= n; ++i) {
    const int off = get_u16(chars(bytes.data() + 2 + 2 * i));
    if (off < lowest || off > highest) {
      return Status::corruption("item offset " + std::to_string(off) + " outside the page");
    }
  }
  // Reads through an offset, so it has to follow the range check above. The first child decides
  // for the page, and the loop below holds the others to it.
  v.leaf_ = v.child(0) == 0;
  for (int i = 0; i <= n; ++i) {
    const uint32_t c = v.child(i);
    if ((c == 0) != v.leaf_ || c % kNtxPageSize != 0) {
      return Status::corruption("child page offset " + std::to_string(c));
    }
  }
  const size_t k = static_cast<size_t>(g.key_size);
  for (int i = 1; i < n; ++i) {
    // Equal neighbours pass, as different records may share a key.
    if (compare_key_bytes(chars(v.item(i - 1) + 8), chars(v.item(i) + 8), k) > 0) {
      return Status::corruption("keys out of order in a page");
    }
  }
  return v;
}

NtxPageView NtxPageView::trusted(std::span<const uint8_t> bytes, const NtxGeometry& g) {
  NtxPageView v(bytes.data(), g);
  v.count_ = get_u16(chars(bytes.data()));
  v.leaf_ = v.child(0) == 0;
  return v;
}

const uint8_t* NtxPageView::item(int i) const {
  return bytes_ + get_u16(chars(bytes_ + 2 + 2 * i));
}
uint32_t NtxPageView::child(int i) const { return get_u32(chars(item(i))); }
uint32_t NtxPageView::recno(int i) const { return get_u32(chars(item(i) + 4)); }
std::string_view NtxPageView::key(int i) const {
  return std::string_view(chars(item(i) + 8), static_cast<size_t>(geometry_.key_size));
}

void NtxNode::insert(int i, uint32_t child, uint32_t recno, std::string_view key) {
  if (children.empty()) children.push_back(0);
  // The child that stood at i moves to i + 1, above the new key: children {A, B} with C inserted
  // at 0 become {C, A, B}.
  children.insert(children.begin() + i, child);
  recnos.insert(recnos.begin() + i, recno);
  std::string k(key.substr(0, static_cast<size_t>(key_size)));
  k.resize(static_cast<size_t>(key_size), ' ');
  keys.insert(static_cast<size_t>(i) * key_size, k);
}

void NtxNode::erase(int i) {
  // The child above the removed key takes its place: {A, B, C} without item 0 is {B, C}.
  children.erase(children.begin() + i);
  recnos.erase(recnos.begin() + i);
  keys.erase(static_cast<size_t>(i) * key_size, static_cast<size_t>(key_size));
}

void NtxNode::set_entry(int i, uint32_t recno, std::string_view key) {
  recnos[i] = recno;
  const size_t n = std::min(key.size(), static_cast<size_t>(key_size));
  char* dst = keys.data() + static_cast<size_t>(i) * key_size;
  std::memcpy(dst, key.data(), n);
  std::memset(dst + n, ' ', static_cast<size_t>(key_size) - n);
}

NtxNode NtxNode::from(const NtxPageView& view, int key_size) {
  NtxNode node;
  node.key_size = key_size;
  const int n = view.count();
  // One more than the n + 1 children copied, so that a single insertion needs no reallocation.
  node.children.reserve(n + 2);
  node.recnos.reserve(n + 1);
  node.keys.reserve(static_cast<size_t>(n + 1) * key_size);
  for (int i = 0; i < n; ++i) {
    node.children.push_back(view.child(i));
    node.recnos.push_back(view.recno(i));
    node.keys.append(view.key(i));
  }
  node.children.push_back(view.child(n));
  return node;
}

NtxNode NtxNode::empty_leaf(int key_size) {
  NtxNode node;
  node.key_size = key_size;
  node.children.push_back(0);
  return node;
}

void NtxNode::encode(std::span<uint8_t> out, const NtxGeometry& g) const {
  uint8_t* p = out.data();
  std::memset(p, 0, kNtxPageSize);
  const int n = count();
  put_u16(chars(p), static_cast<uint16_t>(n));
  const int base = g.slot_base();
  const int isz = g.item_size();
  // Unused slots get their offsets too. With 10-byte keys and M = 50, the base is 104 and slot 2
  // starts at 140.
  for (int i = 0; i <= g.max_items; ++i) {
    put_u16(chars(p + 2 + 2 * i), static_cast<uint16_t>(base + i * isz));
  }
  for (int i = 0; i < n; ++i) {
    uint8_t* item = p + base + i * isz;
    put_u32(chars(item), children[i]);
    put_u32(chars(item + 4), recnos[i]);
    std::memcpy(item + 8, keys.data() + static_cast<size_t>(i) * key_size,
                static_cast<size_t>(key_size));
  }
  // The extra item carries a child alone; its record number and key stay zero from the memset.
  put_u32(chars(p + base + n * isz), children.empty() ? 0 : children[n]);
}

uint32_t ntx_next_free(std::span<const uint8_t> page) { return get_u32(chars(page.data())); }

void ntx_encode_free(std::span<uint8_t> out, uint32_t next) {
  std::memset(out.data(), 0, kNtxPageSize);
  put_u32(chars(out.data()), next);
}

}  // namespace varn::db
