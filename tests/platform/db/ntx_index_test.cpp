/*
 * Builds index files from lists of keys and checks what comes back through walks in both
 * directions, seeks, the raw header bytes and the verifier. Most tests go the same way: from_list
 * numbers the keys from record 1, build() writes the file, walk() reads the entries back, and
 * sorted_entries() works out the expected order without the index. Expected keys are padded with
 * blanks to the key size, because that is how they are read back. Each test has a directory of its
 * own, so listing it shows whether a build left a temporary file behind. The last test makes
 * single system calls fail and checks the status that results.
 */
#include "platform/db/ntx_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/db/ntx_verifier.h"
#include "platform/files/fault_plan.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace varn::db {
namespace {

using varn::testing::read_bytes;
using varn::testing::TempDir;

std::string random_key(std::mt19937& rng, size_t size, const char* alphabet = "ABCDEFGHIJ") {
  const size_t n = std::char_traits<char>::length(alphabet);
  std::string k(size, ' ');
  for (char& c : k) c = alphabet[rng() % n];
  return k;
}

// Keys for records 1..n from a list.
NtxIndex::KeySource from_list(const std::vector<std::string>& keys) {
  // Shared, so that copies of the returned source go on from one position instead of each starting
  // over.
  auto next = std::make_shared<size_t>(0);
  // The list is held by reference and must outlive the last call of the source.
  return [&keys, next](std::string& key, uint32_t& recno) {
    if (*next >= keys.size()) return false;
    key = keys[*next];
    recno = static_cast<uint32_t>(++*next);
    return true;
  };
}

// A failed build fails the test and gives back null, so callers assert the pointer before using
// it.
std::unique_ptr<NtxIndex> build(const std::filesystem::path& file, int key_size,
                                const std::vector<std::string>& keys, bool unique = false) {
  NtxIndex::Layout layout{"KEY", key_size, 0, unique};
  auto index = NtxIndex::build(file, layout, from_list(keys));
  EXPECT_TRUE(index.is_ok()) << index.status().to_string();
  return index.is_ok() ? std::move(index.value()) : nullptr;
}

// Every entry in order, by first() and next().
std::vector<IndexEntry> walk(NtxIndex& index) {
  std::vector<IndexEntry> out;
  auto at = index.first();
  while (at.is_ok() && at->has_value()) {
    out.push_back(**at);
    at = index.next(**at);
  }
  // The loop ends at the last entry and at an error alike; this tells them apart, so that a walk
  // cut short is not taken for a short index.
  EXPECT_TRUE(at.is_ok()) << at.status().to_string();
  return out;
}

std::vector<IndexEntry> sorted_entries(const std::vector<std::string>& keys, int key_size) {
  std::vector<IndexEntry> e;
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string k = keys[i];
    // Keys B, A, B with key size 3 become "B  ", "A  ", "B  " and sort to records 2, 1, 3: by key
    // first, then by record.
    k.resize(static_cast<size_t>(key_size), ' ');
    e.push_back({k, static_cast<uint32_t>(i + 1)});
  }
  std::sort(e.begin(), e.end(), [](const IndexEntry& a, const IndexEntry& b) {
    return a.key != b.key ? a.key < b.key : a.recno < b.recno;
  });
  return e;
}

TEST(NtxIndex, BuildsAndFindsEveryKey) {
  TempDir dir;
  std::mt19937 rng(1);
  std::vector<std::string> keys;
  for (int i = 0; i < 100000; ++i) keys.push_back(random_key(rng, 30, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
  auto index = build(dir / "BIG.NTX", 30, keys);
  ASSERT_TRUE(index);
  EXPECT_EQ(index->layout().key_size, 30);
  for (size_t i = 0; i < keys.size(); ++i) {
    auto found = index->seek(keys[i]);
    ASSERT_TRUE(found.is_ok()) << found.status().to_string();
    ASSERT_TRUE(found->has_value());
    ASSERT_EQ((*found)->key, keys[i]);
  }
  EXPECT_EQ(walk(*index), sorted_entries(keys, 30));
}

TEST(NtxIndex, EqualKeysStandInRecordOrder) {
  TempDir dir;
  std::vector<std::string> keys;
  // B falls to records 1, 4 and so on up to 298, A to 2 up to 299 and C to 3 up to 300. So the
  // entry before the first B is the last A, record 299.
  for (int i = 0; i < 300; ++i) keys.push_back(i % 3 == 0 ? "B" : (i % 3 == 1 ? "A" : "C"));
  auto index = build(dir / "DUP.NTX", 4, keys);
  ASSERT_TRUE(index);
  auto all = walk(*index);
  EXPECT_EQ(all, sorted_entries(keys, 4));
  auto b = index->seek("B");
  ASSERT_TRUE(b.is_ok() && b->has_value());
  EXPECT_EQ((*b)->recno, 1u);  // the first record holding B
  auto before = index->prev(**b);
  ASSERT_TRUE(before.is_ok() && before->has_value());
  EXPECT_EQ(**before, (IndexEntry{"A   ", 299}));
  auto last = index->last();
  ASSERT_TRUE(last.is_ok() && last->has_value());
  EXPECT_EQ(**last, (IndexEntry{"C   ", 300}));
}

TEST(NtxIndex, SeekFindsTheFirstKeyAtOrAboveAPartialKey) {
  TempDir dir;
  auto index = build(dir / "P.NTX", 6, {"APPLE", "BANANA", "BAKED", "CHERRY"});
  ASSERT_TRUE(index);
  struct Case {
    const char* key;
    std::optional<uint32_t> recno;
  };
  // In key order the records are 1 (APPLE), 3 (BAKED), 2 (BANANA) and 4 (CHERRY). BA stops at
  // BAKED, BAN passes it for BANANA, and AZ, which no key starts with, goes on to BAKED. CHERRYX
  // is longer than the six bytes of a key and still finds CHERRY; D is above every key.
  const Case cases[] = {{"BA", 3}, {"BAN", 2}, {"B", 3}, {"AZ", 3}, {"", 1},
                        {"CHERRY", 4}, {"CHERRYX", 4}, {"D", std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    auto found = index->seek(c.key);
    ASSERT_TRUE(found.is_ok());
    EXPECT_EQ(found->has_value() ? std::optional<uint32_t>((*found)->recno) : std::nullopt, c.recno);
  }
}

TEST(NtxIndex, EmptyIndexIsHeaderAndOneEmptyRoot) {
  TempDir dir;
  auto index = build(dir / "E.NTX", 10, {});
  ASSERT_TRUE(index);
  EXPECT_EQ(std::filesystem::file_size(dir / "E.NTX"), 2048u);
  EXPECT_FALSE(index->first()->has_value());
  EXPECT_FALSE(index->last()->has_value());
  EXPECT_FALSE(index->seek("X")->has_value());
  ASSERT_TRUE(index->insert({"X", 5}).is_ok());
  EXPECT_EQ(walk(*index), (std::vector<IndexEntry>{{"X         ", 5}}));
}

TEST(NtxIndex, StoresTheExpressionAndHeaderFields) {
  TempDir dir;
  NtxIndex::Layout layout{"MODULE+CALLPRG+HELPVAR", 30, 0, false};
  std::vector<std::string> keys = {"VARNPAS   DBEDIT              "};
  auto index = NtxIndex::build(dir / "VARNHELP.NTX", layout, from_list(keys));
  ASSERT_TRUE(index.is_ok()) << index.status().to_string();
  const std::string bytes = read_bytes(dir / "VARNHELP.NTX");
  ASSERT_GE(bytes.size(), 1024u);
  const std::string expr = "MODULE+CALLPRG+HELPVAR";
  EXPECT_EQ(bytes.substr(22, expr.size()), expr);
  // Bytes 22 to 278 belong to the expression: 22 characters here, then 235 zeros.
  EXPECT_EQ(bytes.substr(22 + expr.size(), 279 - 22 - expr.size()),
            std::string(279 - 22 - expr.size(), '\0'));
  auto u16 = [&](size_t at) { return varn::testing::get_u16(bytes, at); };
  EXPECT_EQ(u16(0), 6);        // signature
  // An item is 8 bytes and the key, here 38. With a two-byte count and a two-byte offset for each
  // item, a 1024-byte page takes 25 of them (2 + 25 * 40 = 1002). One serves only for the child
  // after the highest key, which leaves 24 keys a page, and half of that is 12.
  EXPECT_EQ(u16(12), 38);      // item size
  EXPECT_EQ(u16(14), 30);      // key size
  EXPECT_EQ(u16(18), 24);      // M
  EXPECT_EQ(u16(20), 12);      // half
  auto reopened = NtxIndex::open(dir / "VARNHELP.NTX");
  ASSERT_TRUE(reopened.is_ok());
  EXPECT_EQ((*reopened)->layout().expression, expr);
  EXPECT_EQ((*reopened)->layout().key_size, 30);
  // Only the new file remains: the temporary name is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(NtxIndex, AStoredExpressionCutBackByZeroBytesReadsAsThePlainKey) {
  TempDir dir;
  const std::string plain = "MODULE+CALLPRG+HELPVAR";
  // The temporary list lives to the end of this statement, as long as the build needs it; a source
  // kept in a variable would outlive its list.
  auto index = NtxIndex::build(dir / "H.NTX", {plain + "+FCINDEX()", 30, 0, false},
                               from_list({"A"}));
  ASSERT_TRUE(index.is_ok());
  std::string bytes = read_bytes(dir / "H.NTX");
  EXPECT_EQ(bytes.substr(22, plain.size() + 11), plain + "+FCINDEX()" + '\0');
  // Ten zeros over the ten characters of +FCINDEX() keep the file's length and every later offset.
  // The reader has to stop at the first zero byte.
  bytes.replace(22 + plain.size(), 10, std::string(10, '\0'));
  varn::testing::write_bytes(dir / "H.NTX", bytes);
  auto reopened = NtxIndex::open(dir / "H.NTX");
  ASSERT_TRUE(reopened.is_ok());
  EXPECT_EQ((*reopened)->layout().expression, plain);
  EXPECT_TRUE((*reopened)->seek("A")->has_value());
}

TEST(NtxIndex, UniqueKeepsTheFirstRecordOfEachKey) {
  TempDir dir;
  auto index = build(dir / "U.NTX", 3, {"B", "A", "B", "A", "C"}, true);
  ASSERT_TRUE(index);
  EXPECT_EQ(walk(*index), (std::vector<IndexEntry>{{"A  ", 2}, {"B  ", 1}, {"C  ", 5}}));
  // Answers OK although B stands already with record 1: nothing is added, and record 9 appears
  // only under D.
  ASSERT_TRUE(index->insert({"B", 9}).is_ok());
  ASSERT_TRUE(index->insert({"D", 9}).is_ok());
  EXPECT_EQ(walk(*index),
            (std::vector<IndexEntry>{{"A  ", 2}, {"B  ", 1}, {"C  ", 5}, {"D  ", 9}}));
}

// Run on the SMB share too (share.index_build), which refuses to remove a
// file that is still open: the spill file goes all the same.
TEST(NtxIndex, BuildSpillsToSortedRunsInsideTheDirectory) {
  // 200,000 keys of 30 bytes are over one sort run: the merge path is taken.
  TempDir dir;
  std::mt19937 rng(7);
  std::vector<std::string> keys;
  for (int i = 0; i < 200000; ++i) keys.push_back(random_key(rng, 30, "ABC"));
  auto index = build(dir / "RUNS.NTX", 30, keys);
  ASSERT_TRUE(index);
  EXPECT_EQ(walk(*index), sorted_entries(keys, 30));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  // Unique over runs: the first record of each of the 27 keys.
  for (auto& k : keys) k.replace(3, std::string::npos, 27, ' ');
  // With 27 keys over 200,000 records, equal keys lie in different runs, so duplicates have to be
  // dropped across runs and not just within one.
  auto unique = build(dir / "URUNS.NTX", 30, keys, true);
  ASSERT_TRUE(unique);
  std::vector<IndexEntry> firsts;
  for (const IndexEntry& e : sorted_entries(keys, 30)) {
    if (firsts.empty() || firsts.back().key != e.key) firsts.push_back(e);
  }
  EXPECT_EQ(firsts.size(), 27u);
  EXPECT_EQ(walk(*unique), firsts);
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"RUNS.NTX", "URUNS.NTX"}));
}

// The index's sync and the verifier's open and reads go through the file
// seam: a failure there is an io_error naming the index and the operation.
TEST(NtxIndex, ASyncOrAVerifyThatTheSystemRefusesSaysSo) {
  TempDir dir;
  const auto file = dir / "SYNCED.NTX";
  std::vector<std::string> keys;
  // 7 and 2000 share no divisor, so the keys 0 to 1999 come once each, out of order.
  for (int i = 0; i < 2000; ++i) keys.push_back(std::to_string(i * 7 % 2000));
  auto index = build(file, 8, keys);
  ASSERT_TRUE(index);
  ASSERT_TRUE(index->sync());
  struct Case {
    FileCall call;
    int nth;
    Status::Operation operation;
    // Held as a function so that the call happens under the fault and not when the table is made.
    std::function<Status()> run;
  };
  const Case cases[] = {
      {FileCall::sync, 1, Status::Operation::sync, [&] { return index->sync(); }},
      {FileCall::open, 1, Status::Operation::open, [&] { return verify_ntx(file).status(); }},
      {FileCall::read, 1, Status::Operation::read, [&] { return verify_ntx(file).status(); }},
      {FileCall::read, 2, Status::Operation::read, [&] { return verify_ntx(file).status(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.call) * 10 + c.nth);
    // Set anew for each case and after the build, so nth counts from here on, and only calls on
    // the index file.
    ScopedFault refused(Fault(c.call, c.nth, EIO).on_paths_with("SYNCED.NTX"));
    const Status s = c.run();
    EXPECT_EQ(s.code(), Status::Code::io_error) << s.to_string();
    EXPECT_EQ(s.os_error(), EIO);
    EXPECT_EQ(s.operation(), c.operation);
    EXPECT_EQ(s.file(), file.string());
  }
  // With the faults gone the same file verifies with all its entries, so the refused calls did it
  // no harm.
  auto report = verify_ntx(file);
  ASSERT_TRUE(report.is_ok()) << report.status().to_string();
  EXPECT_EQ(report->entries, keys.size());
}

}  // namespace
}  // namespace varn::db
