// A writer killed at random moments while it appends, edits and rewrites
// memos with an index open: the table always opens and keeps every append
// that had returned, and the index stays a sound tree.
#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <random>

#include "platform/db/db_fixture.h"
#include "platform/db/ntx_verifier.h"
#include "platform/db/work_area.h"
#include "support/station.h"

namespace varn::db {
namespace {

using testing::DbBench;
using testing::StationEngine;
using varn::testing::Station;
using varn::testing::StationLink;

// The writer: appends named records with a memo, and rewrites the memo and
// the number of earlier records, reporting "<recno> <name>" once an append
// and its fields are written. It runs until it is killed.
int writer(const std::filesystem::path& drive, unsigned seed, StationLink& link) {
  try {
    StationEngine e(drive);
    if (!e.tables.use("T", false)) return 10;
    e.tables.set_index("T");
    std::mt19937 random(seed);
    for (int i = 0;; ++i) {
      if (!e.tables.append_blank()) continue;
      const std::string name = "W" + std::to_string(seed) + "-" + std::to_string(i);
      e.tables.put("NAME", name);
      e.tables.put("NUMBER", static_cast<double>(i));
      e.tables.put("NOTE", std::string(1 + random() % 1500, static_cast<char>('a' + i % 26)));
      link.report(std::to_string(e.tables.recno()) + " " + name);
      e.tables.unlock();
      e.tables.go_to(1 + random() % e.tables.reccount());
      if (e.tables.rlock()) {
        e.tables.put("NOTE", std::string(random() % 1500, static_cast<char>('A' + i % 26)));
        e.tables.put("NUMBER", static_cast<double>(random() % 1000));
        e.tables.put("CODE", std::to_string(random() % 100000));  // moves the key
        e.tables.unlock();
      }
    }
  } catch (const Break&) {
    return 20;
  }
}

TEST(CrashedWriter, TableOpensWithEveryReturnedAppendAndReadableMemos) {
  DbBench b;
  b.tables.create("T", {{"NAME", FieldType::character, 20, 0},
                        {"NUMBER", FieldType::numeric, 6, 0},
                        {"NOTE", FieldType::memo, 10, 0},
                        {"CODE", FieldType::character, 6, 0}});
  ASSERT_TRUE(b.tables.use("T", true));
  b.tables.index_on("CODE+NAME", "T");
  b.tables.close();
  std::mt19937 random(99);
  std::map<uint32_t, std::string> appended;  // every append a writer reported
  for (unsigned round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const int reports = static_cast<int>(random() % 25);
    {
      const auto drive = b.dir.path();
      Station w([drive, round](StationLink& link) { return writer(drive, round, link); });
      for (int r = 0; r < reports; ++r) {
        auto line = w.read_line();
        ASSERT_TRUE(line.has_value()) << "writer ended with " << w.wait();
        const size_t space = line->find(' ');
        appended[static_cast<uint32_t>(std::stoul(line->substr(0, space)))] = line->substr(space + 1);
      }
      w.kill(SIGKILL);
      EXPECT_EQ(w.wait(), 128 + SIGKILL);
    }
    ASSERT_TRUE(b.tables.use("T", true));
    const uint32_t count = b.tables.reccount();
    ASSERT_GE(count, appended.empty() ? 0u : appended.rbegin()->first);
    for (const auto& [recno, name] : appended) {
      b.tables.go_to(recno);
      std::string stored = std::get<std::string>(b.tables.get("NAME"));
      stored.erase(stored.find_last_not_of(' ') + 1);
      ASSERT_EQ(stored, name) << "record " << recno;
    }
    for (b.tables.go_top(); !b.tables.eof(); b.tables.skip()) b.tables.get("NOTE");
    ASSERT_TRUE(b.take().empty());
    b.tables.close();
    NtxVerifyOptions options;
    options.allow_orphans = true;  // pages of a change the kill cut off
    auto report = verify_ntx(b.dir / "T.NTX", options);
    ASSERT_TRUE(report) << report.status().to_string();
  }
  EXPECT_GT(appended.size(), 500u);
}

}  // namespace
}  // namespace varn::db
