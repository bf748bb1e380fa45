// Damaged index files: each is a corruption status from open, from a walk or
// from a change, and from the verifier; never a crash or a hang.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"
#include "support/ntx_damage.h"
#include "support/temp_dir.h"

namespace varn::db {
namespace {

using varn::testing::read_bytes;
using varn::testing::TempDir;
using varn::testing::write_bytes;
using namespace ntx_damage;

constexpr int kKeySize = 100;  // 8 items a page: 300 keys make three levels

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
