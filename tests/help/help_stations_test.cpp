// Two stations as two processes on one help table: one adds records while
// the other searches the index, and both save the same note.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>

#include "platform/db/ntx_verifier.h"
#include "platform/files/fault_plan.h"
#include "screen_layout/colour_setup.h"
#include "support/help_fixture.h"
#include "support/python_reader.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;

// The other station, driven by the test's messages.
int other_station(const std::filesystem::path& root, StationLink& link) {
  StationProgram station(root);
  HeadlessTerminal& term = station.term;
  Platform& platform = station.platform;
  station.session.signed_in_user = "MASTER OTHER";
  db::WorkAreas& t = platform.tables;

  while (std::optional<std::string> order = link.receive()) {
    if (*order == "search") {
      // Searches the note's key again and again while the test adds records.
      t.select(9);
      t.use("\\VARN\\VARNHELP", false);
      t.set_index("\\VARN\\VARNHELP.NTX");
      const std::string key = help_key("VARNPAS", "DBEDIT", "");
      int found = 0;
      uint32_t most = 0;
      for (int i = 0; i < 3000; ++i) {
        found += t.seek(key) ? 1 : 0;
        t.refresh();
        most = std::max(most, t.reccount());
      }
      t.close();
      link.report("found " + std::to_string(found) + " of 3000, saw " + std::to_string(most));
    } else if (*order == "edit") {
      // The whole help call: the summary, the note read, text added, saved.
      term.type("x", key::kCtrlPgDn, " other", key::kCtrlW);
      run_context_help(station.platform, station.theme, station.session, "DBEDIT", 0, "");
      link.report("saved");
    } else {
      break;
    }
  }
  return 0;
}

class HelpStationsTest : public HelpTest {};

// A station that opens the help on its own context when told, then on every
// station's context.
int opening_station(const std::filesystem::path& root, int stations, int me, StationLink& link) {
  StationProgram station(root);
  HeadlessTerminal& term = station.term;
  if (link.receive() != "go") return 1;
  term.type(key::kEscape, key::kEscape);
  run_context_help(station.platform, station.theme, station.session, "CONTEXT" + std::to_string(me),
                   0, "");
  link.report("opened");
  if (link.receive() != "again") return 1;
  for (int i = 0; i < stations; ++i) {
    term.type(key::kEscape, key::kEscape);
    run_context_help(station.platform, station.theme, station.session,
                     "CONTEXT" + std::to_string(i), 0, "");
  }
  link.report("done");
  return 0;
}

TEST_F(HelpStationsTest, StationsThatFindNoIndexAtOnceShareOneAndLoseNoKey) {
  make_help_table();
  with_table(kHome, [](db::WorkAreas& t) {
    // Enough records that the index builds overlap.
    for (int i = 0; i < 20000; ++i) {
      ASSERT_TRUE(t.append_blank());
      t.put("MODULE", std::string("OTHER"));
      t.put("CALLPRG", "R" + std::to_string(i));
      t.unlock();
    }
  });
  constexpr int kStations = 6;
  const std::filesystem::path root = drive.path();
  std::vector<std::unique_ptr<Station>> stations;
  for (int i = 0; i < kStations; ++i) {
    stations.push_back(std::make_unique<Station>(
        [&, i](StationLink& link) { return opening_station(root, kStations, i, link); }));
  }
  for (auto& s : stations) s->send("go");
  for (auto& s : stations) EXPECT_EQ(s->read_line(), "opened");
  for (auto& s : stations) s->send("again");
  for (auto& s : stations) EXPECT_EQ(s->read_line(), "done");
  for (auto& s : stations) EXPECT_EQ(s->wait(), 0);

  // One record for each context however often it was opened, and an index
  // that holds every record once.
  std::map<std::string, int> contexts;
  for (const HelpRecord& r : records())
    if (r.module.starts_with("VARNPAS")) ++contexts[r.callprg];
  EXPECT_EQ(contexts.size(), static_cast<size_t>(kStations));
  for (const auto& [context, count] : contexts) EXPECT_EQ(count, 1) << context;
  auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(report) << report.status().message();
  EXPECT_EQ(report->entries, 20000u + kStations);
  const std::string read = python_reader_output("tests/help/read_help_table.py", drive / "VARN" / "VARNHELP.DBF");
  for (int i = 0; i < kStations; ++i) {
    EXPECT_THAT(read, HasSubstr("VARNPAS|CONTEXT" + std::to_string(i) + "|"));
  }
  // Nothing left behind by the builds.
  for (const auto& entry : std::filesystem::directory_iterator(drive / "VARN"))
    EXPECT_THAT(entry.path().filename().string(), ::testing::StartsWith("VARNHELP")) << entry.path();
}

// A station that adds the record of a new context, stopped at the write of
// its count (its record written, not yet counted nor in the index) until
// the test lets it go; then it saves "from A" in the note.
int stalled_adder(const std::filesystem::path& root, StationLink& link) {
  StationProgram station(root);
  FaultPlan::arm(Fault(FileCall::write, 2, 0).on_paths_with("VARNHELP.DBF").run_first([&] {
    link.report("stalled");
    link.receive();
  }));
  station.term.type(key::kEscape, "from A", key::kCtrlW);
  run_context_help(station.platform, station.theme, station.session, "CONTEXT", 0, "");
  link.report("done");
  return 0;
}

// The help table with its index and a station stopped in its add of the
// record of CONTEXT, a context without one.
class NewContextTest : public HelpStationsTest {
 protected:
  void SetUp() override {
    make_help_table();
    type({key::kEscape, key::kEscape});
    help("OTHER");  // builds the index
    first = std::make_unique<Station>([root = root](StationLink& link) { return stalled_adder(root, link); });
    ASSERT_EQ(first->read_line(), "stalled");
  }
  // Lets the stopped station go on and finish.
  void let_first_finish() {
    first->send("go");
    EXPECT_EQ(first->read_line(), "done");
    EXPECT_EQ(first->wait(), 0);
  }
  // One record for the context, holding note; the index, the independent
  // reader and the checker agreeing with the table.
  void expect_one_record_with(const std::string& note) {
    const std::vector<HelpRecord> all = records();
    size_t found = 0;
    for (const HelpRecord& r : all) {
      if (r.callprg != "CONTEXT   ") continue;
      ++found;
      EXPECT_EQ(r.note, note);
    }
    EXPECT_EQ(found, 1u);
    auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
    ASSERT_TRUE(report) << report.status().message();
    EXPECT_EQ(report->entries, all.size());
    const std::string read = python_reader_output("tests/help/read_help_table.py", drive / "VARN" / "VARNHELP.DBF");
    EXPECT_EQ(static_cast<size_t>(std::count(read.begin(), read.end(), '\n')), all.size()) << read;
    EXPECT_EQ(checker_errors_about(drive.path(), "VARNHELP"), "");
  }

  const std::filesystem::path root = drive.path();
  std::unique_ptr<Station> first;
};

// Two stations press F1 in a context that has no record yet: the second
// meets the first in the middle of its add. It waits for the first's add,
// finds the record once it may look again, and its note goes into that
// record: one record for the context, holding both notes.
TEST_F(NewContextTest, AStationThatMeetsItsRecordBeingAddedWaitsAndUsesIt) {
  Station second([root = root](StationLink& link) {
    StationProgram station(root);
    bool told = false;
    station.station_clock.on_sleep = [&](Clock::Duration pause) {
      // The pause of a lock retry: say so once, and wait for the word.
      if (told || pause > std::chrono::milliseconds(5)) return;
      told = true;
      link.report("waiting");
      link.receive();
    };
    station.term.type(key::kCtrlPgDn, " and B", key::kCtrlW);
    run_context_help(station.platform, station.theme, station.session, "CONTEXT", 0, "");
    link.report("done");
    return 0;
  });
  ASSERT_EQ(second.read_line(), "waiting");
  let_first_finish();
  second.send("go");
  EXPECT_EQ(second.read_line(), "done");
  EXPECT_EQ(second.wait(), 0);
  expect_one_record_with("from A and B");
}

// A station stopped in the middle of its add holds the others' adds only a
// couple of seconds: the one that waited says the note cannot be added now
// and writes nothing, and the stopped one's add goes through once it goes on.
TEST_F(NewContextTest, AStationStoppedInItsAddHoldsAnotherOffOnlyForAWhile) {
  Station second([root = root](StationLink& link) {
    StationProgram station(root);
    station.term.type("x");
    run_context_help(station.platform, station.theme, station.session, "CONTEXT", 0, "");
    link.report(station.tones.row24.empty() ? "no message" : station.tones.row24.back());
    return 0;
  });
  EXPECT_EQ(second.read_line(),
            pad(" The help table is in use at another station: the note cannot be added now.", 80));
  EXPECT_EQ(second.wait(), 0);
  let_first_finish();
  expect_one_record_with("from A");
}

TEST_F(HelpStationsTest, AddsWhileTheOtherSearchesAndTheLaterSaveWins) {
  make_help_table();
  add_note("DBEDIT", "", "the note");
  type({"x", key::kEscape});
  help("VARNPAS");  // builds the index (and adds this context's record)

  const std::filesystem::path root = drive.path();
  Station other([&](StationLink& link) { return other_station(root, link); });

  other.send("search");
  for (int i = 0; i < 40; ++i) {
    type({"x", key::kEscape});
    help("CONTEXT" + std::to_string(i));
  }
  const std::optional<std::string> searched = other.read_line();
  ASSERT_TRUE(searched);
  EXPECT_THAT(*searched, HasSubstr("found 3000 of 3000"));

  // This station opens the note; while its editor runs the other station
  // opens, changes and saves it; then this station saves.
  platform.keyboard.bind(key::kF10, [&](const WaitState&) {
    other.send("edit");
    EXPECT_EQ(other.read_line(), "saved");
    EXPECT_EQ(records()[0].note, "the note other");
  });
  session.signed_in_user = "MASTER HERE";
  type({"x", key::kF10, key::kCtrlPgDn, " here", key::kCtrlW});
  help("DBEDIT");
  other.send("end");
  EXPECT_EQ(other.wait(), 0);

  std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 42u);
  EXPECT_EQ(r[0].note, "the note here");
  EXPECT_EQ(r[0].lastuser, pad("MASTER HERE", 30));

  auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(report) << report.status().message();
  EXPECT_EQ(report->entries, 42u);
  const std::string read = python_reader_output("tests/help/read_help_table.py", drive / "VARN" / "VARNHELP.DBF");
  EXPECT_THAT(read, HasSubstr("VARNPAS|DBEDIT||the note here|"));
  EXPECT_THAT(read, HasSubstr("|MASTER HERE\n"));
  EXPECT_THAT(read, HasSubstr("VARNPAS|CONTEXT39||||\n"));
}

}  // namespace
}  // namespace varn::testing
