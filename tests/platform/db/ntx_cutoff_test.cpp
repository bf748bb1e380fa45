// Every change of an index cut off after each of its writes, as a writer
// killed at that moment leaves the file: the file holds the entries from
// before the change or those after it, as a sound tree (pages of the cut
// change may be lost to it, never both free and in use); a station that held
// pages from before sees just what the file holds; and the writer goes on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"
#include "platform/files/fault_plan.h"
#include "support/temp_dir.h"

namespace varn::db {

namespace {

using varn::testing::TempDir;

// Five items a page (two at least below the root): a hundred entries make a
// tree four levels deep, and most changes split, borrow or merge.
constexpr int kKeySize = 150;

struct Op {
  bool insert;
  IndexEntry entry;
};

// The file's entries if it is a sound tree holding exactly these.
bool holds(const std::filesystem::path& file, const std::vector<IndexEntry>& entries) {
  NtxVerifyOptions options;
  options.allow_orphans = true;
  options.expected = &entries;
  return verify_ntx(file, options).is_ok();
}

std::vector<IndexEntry> scan(NtxIndex& index) {
  std::vector<IndexEntry> out;
  for (auto at = index.first(); at.is_ok() && at->has_value(); at = index.next(**at)) {
    out.push_back(**at);
  }
  return out;
}

std::vector<IndexEntry> sorted(std::vector<IndexEntry> entries) {
  std::sort(entries.begin(), entries.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  return entries;
}

Status apply(NtxIndex& index, const Op& op) {
  return op.insert ? index.insert(op.entry) : index.remove(op.entry);
}

TEST(NtxCutOff, EveryChangeCutAfterAnyWriteLeavesTheOldOrTheNewEntries) {
  TempDir dir;
  const auto file = dir / "CUT.NTX";
  ASSERT_TRUE(NtxIndex::build(file, {"KEY", kKeySize, 0, false}, nullptr).is_ok());

  // A hundred insertions, then the removal of every entry in another order;
  // few distinct keys, so that equal keys stand in record order.
  std::mt19937 rng(7);
  std::vector<Op> ops;
  for (uint32_t recno = 1; recno <= 100; ++recno) {
    std::string key(kKeySize, ' ');
    key[0] = static_cast<char>('A' + rng() % 4);
    key[1] = static_cast<char>('A' + rng() % 4);
    ops.push_back({true, {key, recno}});
  }
  std::vector<Op> removals = ops;
  std::shuffle(removals.begin(), removals.end(), rng);
  for (Op& op : removals) ops.push_back({false, op.entry});

  std::vector<IndexEntry> entries;
  int deepest = 0;
  int most_writes = 0;
  for (size_t i = 0; i < ops.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i));
    const Op& op = ops[i];
    const std::vector<IndexEntry> before = sorted(entries);
    if (op.insert) {
      entries.push_back(op.entry);
    } else {
      entries.erase(std::find(entries.begin(), entries.end(), op.entry));
    }
    const std::vector<IndexEntry> after = sorted(entries);
    const std::string unchanged = varn::testing::read_bytes(file);
    for (int cut = 0;; ++cut) {
      SCOPED_TRACE("cut after " + std::to_string(cut) + " writes");
      varn::testing::write_bytes(file, unchanged);
      auto writer = NtxIndex::open(file);
      auto reader = NtxIndex::open(file);
      ASSERT_TRUE(writer.is_ok() && reader.is_ok());
      ASSERT_EQ(scan(**reader), before);  // the reader now holds pages
      Status s;
      {
        // Every write after the first cut ones fails, as for a writer
        // killed at that point.
        ScopedFault killed(
            Fault(FileCall::write, cut + 1, EIO).from_then_on().on_paths_with(file.filename()));
        s = apply(**writer, op);
      }
      if (s.is_ok()) {
        most_writes = std::max(most_writes, cut);
        break;
      }
      ASSERT_EQ(s.code(), Status::Code::io_error) << s.to_string();
      const bool old_tree = holds(file, before);
      ASSERT_TRUE(old_tree || holds(file, after));
      EXPECT_EQ(scan(**reader), old_tree ? before : after);
      if (old_tree) {
        ASSERT_TRUE(apply(**writer, op).is_ok());
      }
      ASSERT_TRUE(holds(file, after));
    }
    // Whole, the change loses no page.
    NtxVerifyOptions strict;
    strict.expected = &after;
    auto report = verify_ntx(file, strict);
    ASSERT_TRUE(report.is_ok()) << report.status().to_string();
    deepest = std::max(deepest, report->depth);
  }
  // The root split and gave way to its child on the way up and down, and
  // some changes took many writes.
  EXPECT_GE(deepest, 4);
  EXPECT_EQ(verify_ntx(file)->depth, 1);
  EXPECT_GE(most_writes, 8);
}

}  // namespace
}  // namespace varn::db
