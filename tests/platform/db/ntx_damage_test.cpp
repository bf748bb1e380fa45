// Damaged index files: each is a corruption status from open, from a walk or
// from a change, and from the verifier; never a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <tuple>
#include <utility>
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

// 7919 and 300 share no divisor, so i * 7919 % 300 takes each value from 0 to 299 once: the
// distinct keys are 100000 to 100299, handed over out of order. Records 1, 2 and 3 get 100000,
// 100119 and 100238. With equal_keys the entries differ in their record numbers alone.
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
    // Not found passes too: when damage stops the insertion below, the removal after it may have
    // nothing to remove.
    EXPECT_TRUE(s.is_ok() || s.is_corruption() || s.is_not_found()) << s.to_string();
    corrupt = corrupt || s.is_corruption();
  };
  auto at = index.first();
  // A sound file has 300 entries, so a walk that damage has sent round in a circle is ended at
  // 1000 steps. Its status is then still OK, and the corruption has to show on another path.
  for (int steps = 0; at.is_ok() && at->has_value() && steps < 1000; ++steps) at = index.next(**at);
  note(at.status());
  auto back = index.last();
  for (int steps = 0; back.is_ok() && back->has_value() && steps < 1000; ++steps) {
    back = index.prev(**back);
  }
  note(back.status());
  for (const char* key : {"100000", "100150", "100299", "SAME", "ZZZ"}) note(index.seek(key).status());
  // Record 5000 is above the 300 built, so this is a new entry even beside an existing 100001. It
  // goes in first so that the removal has something to take out.
  note(index.insert({"100001", 5000}));
  note(index.remove({"100001", 5000}));
  return corrupt;
}

// Either open() refuses the file or one of the paths after it reports the corruption, depending on
// the damage. The verifier has no such choice and must report each case.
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
  // Offset 8 of the header leads to the first free page, and the first four bytes of a free page
  // lead to the next. The first case starts the chain at the root, the second at an added page
  // that leads to itself, and the third adds a page that neither the tree nor the chain reaches.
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

// What a walk tells: its status, or its counts with every entry in the
// order the parts give them (part 0's first).
struct Walked {
  // After a failed walk the numbers taken from the report stay zero, so damaged files are compared
  // by this text and by visited.
  std::string status;
  uint64_t entries = 0;
  uint32_t node_pages = 0, free_pages = 0;
  int depth = 0;
  unsigned parts = 0;
  std::vector<std::pair<std::string, uint32_t>> visited;
  int restarts = 0;
};

Walked walk(const std::filesystem::path& file, unsigned parts) {
  Walked w;
  std::vector<std::vector<std::pair<std::string, uint32_t>>> by_part(parts);
  std::mutex lock;
  NtxVerifyOptions options;
  options.parts = parts;
  options.visit = [&](unsigned part, std::string_view key, uint32_t recno) {
    // The lock allows for parts that call in from several threads at once, as they share by_part.
    // The key is copied because a view does not keep its bytes alive.
    std::lock_guard<std::mutex> hold(lock);
    by_part.at(part).emplace_back(std::string(key), recno);
  };
  options.restart = [&] {
    ++w.restarts;
    for (auto& p : by_part) p.clear();
  };
  auto report = verify_ntx(file, options);
  w.status = report.status().to_string();
  if (report.is_ok()) {
    w.entries = report->entries;
    w.node_pages = report->node_pages;
    w.free_pages = report->free_pages;
    w.depth = report->depth;
    w.parts = report->parts;
  }
  // Joined by part number after the verifier has returned, so the order does not depend on which
  // part ran first.
  for (auto& p : by_part) w.visited.insert(w.visited.end(), p.begin(), p.end());
  return w;
}

TEST(NtxDamage, AWalkInPartsTellsWhatOneWalkTells) {
  // Sound files: the same counts and the same entries in the same order,
  // walked in parts indeed.
  for (bool equal_keys : {false, true}) {
    TempDir dir;
    built_file(dir, equal_keys);
    const Walked one = walk(dir / "GOOD.NTX", 1), parts = walk(dir / "GOOD.NTX", 4);
    ASSERT_EQ(parts.status, one.status);
    EXPECT_EQ(parts.parts, 4u);
    EXPECT_EQ(one.visited.size(), 300u);
    EXPECT_TRUE(parts.visited == one.visited) << parts.visited.size() << " entries against " << one.visited.size();
    EXPECT_EQ(std::tie(parts.entries, parts.node_pages, parts.free_pages, parts.depth),
              std::tie(one.entries, one.node_pages, one.free_pages, one.depth));
    EXPECT_EQ(parts.restarts, 0);
  }
  // Damaged files, and damage that only the seam between two parts shows:
  // the same first fault, found again by one walk after a restart.
  std::vector<Damage> cases(std::begin(kDamage), std::end(kDamage));
  // The root's count used as an index picks the item after its last key, which holds only a child.
  // From there the first child is followed down to a leaf, whose first key, 8 bytes into the item,
  // becomes 000000. That is below 100000, so the leaf is still in order within itself, and only a
  // comparison with the keys of the subtrees before it shows the fault.
  cases.push_back({"a later subtree's first key below the keys before it", false, [](std::string& b) {
                     const uint32_t root = root_of(b);
                     uint32_t page = get_u32(b, item_at(b, root, get_u16(b, root)));  // the last child
                     while (get_u32(b, item_at(b, page, 0)) != 0) page = get_u32(b, item_at(b, page, 0));
                     b.replace(item_at(b, page, 0) + 8, 6, "000000");
                   }});
  cases.push_back({"leaves at two depths", false, [](std::string& b) {
                     // The last child of the root made a leaf: its subtree ends a level higher.
                     const uint32_t root = root_of(b);
                     const uint32_t last = get_u32(b, item_at(b, root, get_u16(b, root)));
                     // The loop runs up to the count itself, as the child after the last key must
                     // become zero as well. Leaves elsewhere stand on the third level, this one
                     // now on the second.
                     for (int i = 0; i <= get_u16(b, last); ++i) put_u32(b, item_at(b, last, i), 0);
                   }});
  for (const Damage& d : cases) {
    SCOPED_TRACE(d.what);
    TempDir dir;
    std::string bytes = built_file(dir, d.equal_keys);
    d.apply(bytes);
    write_bytes(dir / "BAD.NTX", bytes);
    const Walked one = walk(dir / "BAD.NTX", 1), parts = walk(dir / "BAD.NTX", 4);
    EXPECT_NE(one.status, "OK");
    EXPECT_EQ(parts.status, one.status);
    EXPECT_TRUE(parts.visited == one.visited) << parts.visited.size() << " entries against " << one.visited.size();
  }
}

// A build writes signature 6; here it is replaced in turn. All three files open and answer a seek,
// but the insertion succeeds for 3 alone.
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
    // Record 9999 makes this a new entry; inserting one that stands already would change nothing
    // and so prove nothing.
    Status s = (*index)->insert({"100150", 9999});
    EXPECT_EQ(s.is_ok(), signature == 3) << s.to_string();
  }
}

}  // namespace
}  // namespace varn::db
