// Two stations as two processes on one help table: one adds records while
// the other searches the index, and both save the same note.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "help/help_fixture.h"
#include "platform/db/ntx_verifier.h"
#include "support/python_reader.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;

// The other station: a program of its own on the same drive, driven by the
// test's messages.
int other_station(const std::filesystem::path& root, StationLink& link) {
  FakeClock clock;
  HeadlessTerminal term(clock);
  RecordingToneSink tones;
  Settings settings;
  settings.drive = root;
  Platform platform(term, clock, tones, settings);
  Program program(platform);
  program.colours = colour_table();
  platform.tables.set_exclusive(false);
  register_error_procedures(program);
  program.signed_in_user = "MASTER OTHER";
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
      VARNHELP(program, "DBEDIT", 0, "");
      link.report("saved");
    } else {
      break;
    }
  }
  return 0;
}

class HelpStationsTest : public HelpTest {};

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
  program.signed_in_user = "MASTER HERE";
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
