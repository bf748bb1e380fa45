// Damaged index files: each is a corruption status from open, from a walk or
// from a change, and from the verifier; never a crash or a hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"
#include "support/temp_dir.h"

namespace varn::db {
namespace {

using varn::testing::read_bytes;
using varn::testing::TempDir;
using varn::testing::write_bytes;

constexpr int kKeySize = 100;  // 8 items a page: 300 keys make three levels

uint32_t u32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return v;
}
uint16_t u16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) |
                               static_cast<unsigned char>(b[at + 1]) << 8);
}
void put_u32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}
void put_u16(std::string& b, size_t at, uint16_t v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
// Where item i of the page at off starts, through the page's offset array.
size_t item_at(const std::string& b, uint32_t page, int i) { return page + u16(b, page + 2 + 2 * i); }
uint32_t root_of(const std::string& b) { return u32(b, 4); }
uint32_t first_child(const std::string& b, uint32_t page) { return u32(b, item_at(b, page, 0)); }

std::string built_file(const TempDir& dir, bool equal_keys) {
  std::vector<std::string> keys;
  for (int i = 0; i < 300; ++i) {
    keys.push_back(equal_keys ? "SAME" : std::to_string(100000 + i * 7919 % 300));
  }
  size_t next = 0;
  auto index = NtxIndex::build(dir / "GOOD.NTX", {"KEY", kKeySize, 0, false},
                               [&](std::string& key, uint32_t& recno) {
                                 if (next == keys.size()) return false;
                                 key = keys[next];
                                 recno = static_cast<uint32_t>(++next);
                                 return true;
                               });
  EXPECT_TRUE(index.is_ok()) << index.status().to_string();
  return read_bytes(dir / "GOOD.NTX");
}

struct Damage {
  const char* what;
  bool equal_keys;
  std::function<void(std::string&)> apply;
};

const Damage kDamage[] = {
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
    {"N > M", false, [](std::string& b) { put_u16(b, root_of(b), 9); }},
    {"item offset outside the page", false,
     [](std::string& b) { put_u16(b, root_of(b) + 2, 1020); }},
    {"keys out of order in a page", false,
     [](std::string& b) { b[item_at(b, root_of(b), 0) + 8] = '\xFF'; }},
    {"keys out of order along a path", false,
     [](std::string& b) {
       const uint32_t leaf = first_child(b, first_child(b, root_of(b)));
       for (int i = 0; i < u16(b, leaf); ++i) b[item_at(b, leaf, i) + 8] = '9';
     }},
    {"bad signature", false, [](std::string& b) { put_u16(b, 0, 9); }},
    {"item size not key size + 8", false, [](std::string& b) { put_u16(b, 12, 50); }},
    {"half page above M / 2", false, [](std::string& b) { put_u16(b, 20, 7); }},
    {"free chain outside the file", false, [](std::string& b) { put_u32(b, 8, 1024 * 5000); }},
    {"truncated header", false, [](std::string& b) { b.resize(500); }},
    {"truncated pages", false, [](std::string& b) { b.resize(b.size() - 1024); }},
};

// Runs every reading and changing path; true iff one of them reported
// corruption. Any other failure fails the test.
bool some_path_reports_corruption(NtxIndex& index) {
  bool corrupt = false;
  auto note = [&](const Status& s) {
    EXPECT_TRUE(s.is_ok() || s.is_corruption() || s.is_not_found()) << s.to_string();
    corrupt = corrupt || s.is_corruption();
  };
  auto at = index.first();
  for (int steps = 0; at.is_ok() && at->has_value() && steps < 1000; ++steps) at = index.next(**at);
  note(at.status());
  auto back = index.last();
  for (int steps = 0; back.is_ok() && back->has_value() && steps < 1000; ++steps) {
    back = index.prev(**back);
  }
  note(back.status());
  for (const char* key : {"100000", "100150", "100299", "SAME", "ZZZ"}) note(index.seek(key).status());
  note(index.insert({"100001", 5000}));
  note(index.remove({"100001", 5000}));
  return corrupt;
}

TEST(NtxDamage, DamagedFilesAreCorruptionNeverACrash) {
  for (const Damage& d : kDamage) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    std::string bytes = built_file(dir, d.equal_keys);
    ASSERT_TRUE(verify_ntx(dir / "GOOD.NTX").is_ok());
    d.apply(bytes);
    write_bytes(dir / "BAD.NTX", bytes);
    auto index = NtxIndex::open(dir / "BAD.NTX");
    if (index.is_ok()) {
      EXPECT_TRUE(some_path_reports_corruption(**index));
    } else {
      EXPECT_TRUE(index.status().is_corruption()) << index.status().to_string();
    }
    auto report = verify_ntx(dir / "BAD.NTX");
    EXPECT_TRUE(report.status().is_corruption()) << report.status().to_string();
  }
}

TEST(NtxDamage, VerifierFindsFreeChainFaults) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> apply;
  };
  const Case cases[] = {
      {"free page in the tree", [](std::string& b) { put_u32(b, 8, root_of(b)); }},
      {"free chain cycle",
       [](std::string& b) {
         const uint32_t extra = static_cast<uint32_t>(b.size());
         b.append(1024, '\0');
         put_u32(b, extra, extra);
         put_u32(b, 8, extra);
       }},
      {"page neither in the tree nor free", [](std::string& b) { b.append(1024, '\0'); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string bytes = built_file(dir, false);
    c.apply(bytes);
    write_bytes(dir / "BAD.NTX", bytes);
    EXPECT_TRUE(verify_ntx(dir / "BAD.NTX").status().is_corruption());
  }
  // A cut-off change may leave unused pages: allowed when asked.
  TempDir dir;
  std::string bytes = built_file(dir, false);
  bytes.append(1024, '\0');
  write_bytes(dir / "ORPHAN.NTX", bytes);
  NtxVerifyOptions options;
  options.allow_orphans = true;
  auto report = verify_ntx(dir / "ORPHAN.NTX", options);
  ASSERT_TRUE(report.is_ok()) << report.status().to_string();
  EXPECT_EQ(report->orphan_pages, 1u);
}

TEST(NtxDamage, OtherSignaturesAreReadButNotChanged) {
  for (uint16_t signature : {3, 7, 0x0E}) {
    SCOPED_TRACE(signature);
    TempDir dir;
    std::string bytes = built_file(dir, false);
    put_u16(bytes, 0, signature);
    write_bytes(dir / "SIG.NTX", bytes);
    auto index = NtxIndex::open(dir / "SIG.NTX");
    ASSERT_TRUE(index.is_ok()) << index.status().to_string();
    auto found = (*index)->seek("100150");
    ASSERT_TRUE(found.is_ok() && found->has_value());
    Status s = (*index)->insert({"100150", 9999});
    EXPECT_EQ(s.is_ok(), signature == 3) << s.to_string();
  }
}

}  // namespace
}  // namespace varn::db
