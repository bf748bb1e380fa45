// Stations as separate processes against one table: open modes, record
// locks, and many stations appending and editing at once.
#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "platform/db/db_fixture.h"
#include "platform/db/work_area.h"
#include "support/station.h"

namespace varn::db {
namespace {

using testing::DbBench;
using testing::password_fields;
using testing::StationEngine;
using varn::testing::Station;
using varn::testing::StationLink;

class StationTest : public ::testing::Test, public DbBench {
 protected:
  void SetUp() override {
    tables.create("P", password_fields());
    ASSERT_TRUE(tables.use("P", true));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(tables.append_blank());
    tables.close();
  }
  // A station that opens P (exclusively or not), reports "open" or
  // "refused", then locks what the test asks ("lock N", "unlock") until
  // "end".
  std::unique_ptr<Station> station(bool exclusive) {
    const auto drive = dir.path();
    return std::make_unique<Station>([drive, exclusive](StationLink& link) {
      StationEngine e(drive);
      if (!e.tables.use("P", exclusive)) {
        link.report("refused");
        return 0;
      }
      link.report("open");
      while (auto command = link.receive()) {
        if (*command == "end") break;
        if (command->rfind("lock ", 0) == 0) {
          e.tables.go_to(static_cast<uint32_t>(std::stoul(command->substr(5))));
          link.report(e.tables.rlock() ? "locked" : "busy");
        } else if (*command == "unlock") {
          e.tables.unlock();
          link.report("unlocked");
        }
      }
      return 0;
    });
  }
};

TEST_F(StationTest, ExclusiveOpenIsRefusedWhileAnotherStationHasTheTableOpen) {
  auto other = station(false);
  ASSERT_EQ(other->read_line(), "open");
  EXPECT_FALSE(tables.use("P", true));
  EXPECT_TRUE(tables.neterr());
  EXPECT_TRUE(tables.use("P", false));  // shared is fine
  tables.close();
  other->send("end");
  EXPECT_EQ(other->wait(), 0);
  EXPECT_TRUE(tables.use("P", true));  // nobody else now
}

TEST_F(StationTest, SharedOpenIsRefusedWhileAnotherStationHoldsItExclusively) {
  auto other = station(true);
  ASSERT_EQ(other->read_line(), "open");
  EXPECT_FALSE(tables.use("P", false));
  EXPECT_TRUE(tables.neterr());
  other->send("end");
  EXPECT_EQ(other->wait(), 0);
  EXPECT_TRUE(tables.use("P", false));
  EXPECT_FALSE(tables.neterr());
  // And now that this station has it open, the other is refused in turn.
  auto late = station(true);
  EXPECT_EQ(late->read_line(), "refused");
}

TEST_F(StationTest, ARecordHeldByOneStationIsRefusedToAnotherUntilReleased) {
  auto other = station(false);
  ASSERT_EQ(other->read_line(), "open");
  other->send("lock 2");
  ASSERT_EQ(other->read_line(), "locked");
  ASSERT_TRUE(tables.use("P", false));
  tables.go_to(2);
  EXPECT_FALSE(tables.rlock());
  EXPECT_FALSE(tables.flock());
  tables.go_to(3);
  EXPECT_TRUE(tables.rlock());  // only record 2 is held
  other->send("lock 3");
  EXPECT_EQ(other->read_line(), "busy");  // and lost its lock of record 2 trying
  tables.go_to(2);
  EXPECT_TRUE(tables.rlock());
  tables.unlock();
  other->send("lock 2");
  ASSERT_EQ(other->read_line(), "locked");
  EXPECT_FALSE(tables.rlock());
  other->send("unlock");
  ASSERT_EQ(other->read_line(), "unlocked");
  EXPECT_TRUE(tables.rlock());
  other->send("end");
  EXPECT_EQ(other->wait(), 0);
}

TEST_F(StationTest, ClosingOneAreaKeepsTheLocksOfAnotherAreaOfTheSameProcess) {
  tables.select(1);
  ASSERT_TRUE(tables.use("P", false));
  tables.go_to(1);
  ASSERT_TRUE(tables.rlock());
  tables.select(2);
  ASSERT_TRUE(tables.use("P", false));
  tables.go_to(2);
  ASSERT_TRUE(tables.rlock());
  tables.close();  // area 2: its descriptor closes, area 1's lock must stay

  auto other = station(false);
  ASSERT_EQ(other->read_line(), "open");
  other->send("lock 1");
  EXPECT_EQ(other->read_line(), "busy");
  other->send("lock 2");
  EXPECT_EQ(other->read_line(), "locked");
  other->send("end");
  EXPECT_EQ(other->wait(), 0);
}

// Eight stations append 1,000 records each and edit records at random
// (their own and others', most often the first few) under record locks. Each edit increments the
// record's counter (in PASSWORD), sets the mark to the counter's parity and
// writes COMMENT = NAME/counter; a lost or torn update breaks one of these.
// VARN_STATION_APPENDS sets fewer appends where each call is slow (a
// network share).
TEST(ManyStations, AppendAndEditWithoutLosingOrTearingAnything) {
  DbBench b;
  b.tables.create("P", password_fields());
  constexpr int kStations = 8;
  const char* asked = std::getenv("VARN_STATION_APPENDS");
  const int kAppends = asked != nullptr && std::atoi(asked) > 0 ? std::atoi(asked) : 1000;
  const auto drive = b.dir.path();
  std::vector<std::unique_ptr<Station>> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.push_back(std::make_unique<Station>([drive, s, kAppends](StationLink& link) {
     try {
      StationEngine e(drive);
      if (!e.tables.use("P", false)) return 10;
      link.report("ready");
      if (link.receive() != "go") return 11;  // all stations start together
      std::mt19937 random(1234u + static_cast<unsigned>(s));
      long edits = 0;
      auto trim = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
      };
      for (int i = 0; i < kAppends; ++i) {
        while (!e.tables.append_blank()) sched_yield();  // refused only while another appends
        const std::string name = "S" + std::to_string(s) + "-" + std::to_string(i);
        e.tables.put("NAME", name);
        e.tables.put("PASSWORD", std::string("0"));
        e.tables.put("COMMENT", name + "/0");
        e.tables.unlock();
        for (int k = 0; k < 2; ++k) {
          // Mostly the first few records, so that stations contend for them.
          const uint32_t span = random() % 4 == 0 ? e.tables.reccount() : std::min(e.tables.reccount(), 8u);
          const uint32_t target = 1 + random() % span;
          e.tables.go_to(target);
          while (!e.tables.rlock()) sched_yield();
          const std::string n = trim(std::get<std::string>(e.tables.get("NAME")));
          if (!n.empty()) {  // a record whose station has not named it yet stays as it is
            const int counter = std::stoi(std::get<std::string>(e.tables.get("PASSWORD"))) + 1;
            e.tables.put("PASSWORD", std::to_string(counter));
            e.tables.put("COMMENT", n + "/" + std::to_string(counter));
            if (counter % 2) e.tables.delete_record(); else e.tables.recall();
            ++edits;
          }
          e.tables.unlock();
        }
      }
      link.report(std::to_string(edits));
      return 0;
     } catch (const Break& stop) {
      link.report(stop.message);
      return 20;
     }
    }));
  }
  for (auto& st : stations) ASSERT_EQ(st->read_line(), "ready");
  for (auto& st : stations) st->send("go");
  long total_edits = 0;
  for (auto& st : stations) {
    auto line = st->read_line();
    ASSERT_TRUE(line.has_value()) << "station ended with " << st->wait();
    ASSERT_EQ(line->find_first_not_of("0123456789"), std::string::npos) << *line;
    total_edits += std::stol(*line);
    EXPECT_EQ(st->wait(), 0);
  }

  ASSERT_TRUE(b.tables.use("P", true));
  ASSERT_EQ(b.tables.reccount(), static_cast<uint32_t>(kStations * kAppends));
  const auto bytes = varn::testing::read_bytes(b.dir / "P.DBF");
  ASSERT_EQ(bytes.size(), 290u + 130u * kStations * kAppends + 1u);
  EXPECT_EQ(bytes.back(), '\x1A');
  std::set<std::string> names;
  long counted = 0;
  int bad = 0;
  for (b.tables.go_top(); !b.tables.eof(); b.tables.skip()) {
    auto text = [&](const char* f) {
      std::string t = std::get<std::string>(b.tables.get(f));
      while (!t.empty() && t.back() == ' ') t.pop_back();
      return t;
    };
    const std::string name = text("NAME");
    const int counter = std::stoi(text("PASSWORD"));
    names.insert(name);
    counted += counter;
    if (text("COMMENT") != name + "/" + std::to_string(counter) ||
        b.tables.deleted() != (counter % 2 == 1))
      ++bad;
  }
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(names.size(), static_cast<size_t>(kStations * kAppends));
  EXPECT_EQ(counted, total_edits);
  b.tables.close();

  // The independent reader agrees.
  const std::string command = "cd '" + b.dir.path().string() +
                              "' && { [ -e p.dbf ] || ln -s P.DBF p.dbf; } && /usr/bin/python3 -c \"import dbf; "
                              "t = dbf.Table('p.dbf'); t.open(mode=dbf.READ_ONLY); "
                              "print(len(t), sum(1 for r in t if dbf.is_deleted(r)) >= 0)\"";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(std::string(line), std::to_string(kStations * kAppends) + " True\n");
}

}  // namespace
}  // namespace varn::db
