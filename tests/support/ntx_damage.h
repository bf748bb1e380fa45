// Damage done to an NTX index file's bytes, one case each, for the tests of
// whatever reads indexes (the engine, the verifier, the suite checker). The
// cases need an index of three levels, some with equal keys throughout; the
// page capacity M and the half page are read from the file's header.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "support/test_bytes.h"

namespace varn::db::ntx_damage {

using varn::testing::get_u16;
using varn::testing::get_u32;
using varn::testing::put_u16;
using varn::testing::put_u32;

// Where item i of the page at off starts, through the page's offset array.
inline size_t item_at(const std::string& b, uint32_t page, int i) {
  return page + get_u16(b, page + 2 + 2 * i);
}
inline uint32_t root_of(const std::string& b) { return get_u32(b, 4); }
inline uint32_t first_child(const std::string& b, uint32_t page) {
  return get_u32(b, item_at(b, page, 0));
}

struct Damage {
  const char* what;
  bool equal_keys;
  std::function<void(std::string&)> apply;
};

inline const Damage kDamage[] = {
    {"root page outside the file", false, [](std::string& b) { put_u32(b, 4, 1024 * 5000); }},
    {"root page not a page offset", false, [](std::string& b) { put_u32(b, 4, 1000); }},
    {"child page outside the file", false,
     [](std::string& b) { put_u32(b, item_at(b, root_of(b), 0), 1024 * 5000); }},
    {"child page not a page offset", false,
     [](std::string& b) { put_u32(b, item_at(b, root_of(b), 0), 3000); }},
    {"child pointing back at the root (a cycle) among equal keys", true,
     [](std::string& b) {
       const uint32_t mid = first_child(b, root_of(b));
       put_u32(b, item_at(b, mid, 0), root_of(b));
     }},
    {"child pointing back at the root (a cycle)", false,
     [](std::string& b) {
       const uint32_t mid = first_child(b, root_of(b));
       put_u32(b, item_at(b, mid, 0), root_of(b));
     }},
    {"two children sharing a page", false,
     [](std::string& b) {
       const uint32_t root = root_of(b);
       put_u32(b, item_at(b, root, 1), first_child(b, root));
     }},
    {"N > M", false,
     [](std::string& b) { put_u16(b, root_of(b), static_cast<uint16_t>(get_u16(b, 18) + 1)); }},
    {"item offset outside the page", false,
     [](std::string& b) { put_u16(b, root_of(b) + 2, 1020); }},
    {"keys out of order in a page", false,
     [](std::string& b) { b[item_at(b, root_of(b), 0) + 8] = '\xFF'; }},
    {"keys out of order along a path", false,
     [](std::string& b) {
       const uint32_t leaf = first_child(b, first_child(b, root_of(b)));
       for (int i = 0; i < get_u16(b, leaf); ++i) b[item_at(b, leaf, i) + 8] = '9';
     }},
    {"bad signature", false, [](std::string& b) { put_u16(b, 0, 9); }},
    {"item size not key size + 8", false, [](std::string& b) { put_u16(b, 12, 50); }},
    {"half page above M / 2", false,
     [](std::string& b) { put_u16(b, 20, static_cast<uint16_t>(get_u16(b, 18) / 2 + 1)); }},
    {"free chain outside the file", false, [](std::string& b) { put_u32(b, 8, 1024 * 5000); }},
    {"truncated header", false, [](std::string& b) { b.resize(500); }},
    {"truncated pages", false, [](std::string& b) { b.resize(b.size() - 1024); }},
};

}  // namespace varn::db::ntx_damage
