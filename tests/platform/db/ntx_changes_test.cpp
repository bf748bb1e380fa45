// Inserts, removals and key changes on a built index, by this process and by
// a second station (a forked process with its own NtxIndex on the file),
// checked against a model of the entries.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/db/ntx_index.h"
#include "platform/db/ntx_verifier.h"
#include "support/temp_dir.h"
#include "support/test_bytes.h"

namespace varn::db {
namespace {

using varn::testing::TempDir;

// Long keys give 8 items a page, so a few thousand entries make a deep tree
// and every change splits, borrows or merges somewhere.
constexpr int kKeySize = 100;

struct Model {
  std::map<uint32_t, std::string> keys;  // record -> key
  std::vector<IndexEntry> entries() const {
    std::vector<IndexEntry> out;
    for (const auto& [recno, key] : keys) out.push_back({key, recno});
    return out;
  }
};

std::string random_key(std::mt19937& rng) {
  // Few distinct keys: many equal keys standing in record order.
  std::string k(kKeySize, ' ');
  for (int i = 0; i < 3; ++i) k[i] = static_cast<char>('A' + rng() % 6);
  k[kKeySize - 1] = static_cast<char>('0' + rng() % 3);
  return k;
}

// One random change: a new record (half the time), a key change or a removal.
// The same seed gives the same changes with or without an index, so a parent
// can replay a child's changes into its own model.
Status change(std::mt19937& rng, Model& model, uint32_t& next_recno, NtxIndex* index) {
  const unsigned pick = rng() % 10;
  if (model.keys.empty() || pick < 5) {
    const uint32_t recno = next_recno++;
    const std::string key = random_key(rng);
    model.keys[recno] = key;
    return index ? index->insert({key, recno}) : Status::ok();
  }
  auto it = model.keys.begin();
  std::advance(it, rng() % model.keys.size());
  const uint32_t recno = it->first;
  const std::string old_key = it->second;
  if (pick < 8) {
    const std::string key = random_key(rng);
    it->second = key;
    if (!index) return Status::ok();
    Status s = index->remove({old_key, recno});
    return s ? index->insert({key, recno}) : s;
  }
  model.keys.erase(it);
  return index ? index->remove({old_key, recno}) : Status::ok();
}

void expect_sound(const std::filesystem::path& file, const Model& model) {
  const auto expected = model.entries();
  NtxVerifyOptions options;
  options.expected = &expected;
  auto report = verify_ntx(file, options);
  ASSERT_TRUE(report.is_ok()) << report.status().to_string();
  EXPECT_EQ(report->entries, expected.size());
}

// Every record is found by seeking its key and stepping over equal keys.
void expect_found(NtxIndex& index, const Model& model) {
  for (const auto& [recno, key] : model.keys) {
    auto at = index.seek(key);
    ASSERT_TRUE(at.is_ok()) << at.status().to_string();
    while (at.is_ok() && at->has_value() && (*at)->key == key && (*at)->recno != recno) {
      at = index.next(**at);
    }
    ASSERT_TRUE(at.is_ok() && at->has_value()) << "record " << recno;
    ASSERT_EQ((*at)->key, key);
    ASSERT_EQ((*at)->recno, recno);
  }
}

std::unique_ptr<NtxIndex> build_from(const std::filesystem::path& file, const Model& model) {
  auto it = std::make_shared<std::map<uint32_t, std::string>::const_iterator>(model.keys.begin());
  auto index = NtxIndex::build(file, {"KEY", kKeySize, 0, false},
                               [&model, it](std::string& key, uint32_t& recno) {
                                 if (*it == model.keys.end()) return false;
                                 recno = (*it)->first;
                                 key = (*it)->second;
                                 ++*it;
                                 return true;
                               });
  EXPECT_TRUE(index.is_ok()) << index.status().to_string();
  return index.is_ok() ? std::move(index.value()) : nullptr;
}

TEST(NtxChanges, RandomChangesKeepTheTreeSound) {
  TempDir dir;
  const auto file = dir / "CHANGES.NTX";
  std::mt19937 rng(11);
  Model model;
  uint32_t next_recno = 1;
  for (int i = 0; i < 2000; ++i) model.keys[next_recno++] = random_key(rng);
  auto index = build_from(file, model);
  ASSERT_TRUE(index);
  expect_sound(file, model);
  for (int i = 1; i <= 10000; ++i) {
    Status s = change(rng, model, next_recno, index.get());
    ASSERT_TRUE(s.is_ok()) << "change " << i << ": " << s.to_string();
    if (i % 1000 == 0) {
      SCOPED_TRACE(i);
      expect_sound(file, model);
    }
  }
  expect_found(*index, model);
}

TEST(NtxChanges, RemovingEverythingLeavesAnEmptyRootAndAFreeChain) {
  TempDir dir;
  const auto file = dir / "DRAIN.NTX";
  std::mt19937 rng(5);
  Model model;
  for (uint32_t r = 1; r <= 500; ++r) model.keys[r] = random_key(rng);
  auto index = build_from(file, model);
  ASSERT_TRUE(index);
  const auto built = verify_ntx(file);
  ASSERT_TRUE(built.is_ok()) << built.status().to_string();
  const auto size = std::filesystem::file_size(file);
  while (!model.keys.empty()) {
    auto it = model.keys.begin();
    std::advance(it, rng() % model.keys.size());
    ASSERT_TRUE(index->remove({it->second, it->first}).is_ok());
    model.keys.erase(it);
  }
  auto report = verify_ntx(file);  // no orphans either
  ASSERT_TRUE(report.is_ok()) << report.status().to_string();
  EXPECT_EQ(report->entries, 0u);
  EXPECT_EQ(report->node_pages, 1u);
  const auto drained = std::filesystem::file_size(file);
  EXPECT_EQ(report->free_pages, drained / 1024 - 2);  // all but the header and the root
  // A merge writes its pages anew, so the file grows while the free chain is
  // still empty, by the pages of one change at most (two on each level).
  EXPECT_GE(drained, size);
  EXPECT_LE(drained, size + 2 * 1024 * built->depth);
  EXPECT_FALSE(index->first()->has_value());
  // Refilling needs more pages than are free, and takes every freed page
  // before the file grows: at most the pages the last splits let go stay
  // free.
  for (uint32_t r = 1; r <= 500; ++r) model.keys[r] = random_key(rng);
  for (const auto& [recno, key] : model.keys) ASSERT_TRUE(index->insert({key, recno}).is_ok());
  report = verify_ntx(file);
  ASSERT_TRUE(report.is_ok()) << report.status().to_string();
  EXPECT_GT(report->node_pages, drained / 1024 - 1);
  EXPECT_LE(report->free_pages, static_cast<uint32_t>(report->depth));
  EXPECT_EQ(report->node_pages + report->free_pages + 1, std::filesystem::file_size(file) / 1024);
  expect_sound(file, model);
}

TEST(NtxChanges, RemovingAnAbsentEntryIsNotFoundAndChangesNothing) {
  TempDir dir;
  const auto file = dir / "ABSENT.NTX";
  Model model;
  model.keys[1] = std::string(kKeySize, 'A');
  auto index = build_from(file, model);
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->remove({std::string(kKeySize, 'A'), 2}).is_not_found());
  EXPECT_TRUE(index->remove({"B", 1}).is_not_found());
  // Inserting an entry that stands already adds nothing.
  ASSERT_TRUE(index->insert({std::string(kKeySize, 'A'), 1}).is_ok());
  expect_sound(file, model);
}

uint16_t update_counter(const std::filesystem::path& file) {
  return varn::testing::get_u16(varn::testing::read_bytes(file), 2);
}

TEST(NtxChanges, AnOpenSeesAnotherOpensChangesAndTheCounterMovesWithEach) {
  TempDir dir;
  const auto file = dir / "TWO.NTX";
  std::mt19937 rng(8);
  Model model;
  for (uint32_t r = 1; r <= 300; ++r) model.keys[r] = random_key(rng);
  auto reader = build_from(file, model);
  ASSERT_TRUE(reader);
  expect_found(*reader, model);  // the reader now holds pages
  auto writer = NtxIndex::open(file);
  ASSERT_TRUE(writer.is_ok());
  uint16_t counter = update_counter(file);
  uint32_t next_recno = 301;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(change(rng, model, next_recno, writer->get()).is_ok());
    const uint16_t now = update_counter(file);
    // A key change is a removal and an insertion: one or two steps.
    ASSERT_TRUE(now == static_cast<uint16_t>(counter + 1) || now == static_cast<uint16_t>(counter + 2));
    counter = now;
  }
  expect_found(*reader, model);
  // An insertion that adds nothing leaves the counter alone.
  const auto& [recno, key] = *model.keys.begin();
  ASSERT_TRUE(reader->insert({key, recno}).is_ok());
  EXPECT_EQ(update_counter(file), counter);
  expect_sound(file, model);
}

TEST(NtxChanges, TwoStationsChangeOneIndex) {
  TempDir dir;
  const auto file = dir / "SHARED.NTX";
  std::mt19937 rng(3);
  Model mine;
  uint32_t next_recno = 1;
  for (int i = 0; i < 1000; ++i) mine.keys[next_recno++] = random_key(rng);
  ASSERT_TRUE(build_from(file, mine));

  // The other station works on records of its own, from 1,000,000 on.
  constexpr unsigned kOtherSeed = 99;
  constexpr uint32_t kOtherBase = 1'000'000;
  constexpr int kEach = 5000;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto index = NtxIndex::open(file);
    if (!index.is_ok()) ::_exit(2);
    std::mt19937 other_rng(kOtherSeed);
    Model theirs;
    uint32_t other_next = kOtherBase;
    for (int i = 0; i < kEach; ++i) {
      if (!change(other_rng, theirs, other_next, index->get())) ::_exit(3);
    }
    ::_exit(0);
  }
  auto index = NtxIndex::open(file);
  ASSERT_TRUE(index.is_ok()) << index.status().to_string();
  for (int i = 0; i < kEach; ++i) {
    Status s = change(rng, mine, next_recno, index->get());
    ASSERT_TRUE(s.is_ok()) << "change " << i << ": " << s.to_string();
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  std::mt19937 other_rng(kOtherSeed);
  Model theirs;
  uint32_t other_next = kOtherBase;
  for (int i = 0; i < kEach; ++i) ASSERT_TRUE(change(other_rng, theirs, other_next, nullptr));
  Model both = mine;
  both.keys.insert(theirs.keys.begin(), theirs.keys.end());
  expect_sound(file, both);
  expect_found(**index, both);
}

}  // namespace
}  // namespace varn::db
