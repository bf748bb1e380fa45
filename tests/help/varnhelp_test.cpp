/*
 * Checks the context help by queuing keys, calling help for a routine and variable, then comparing
 * the screens captured at each key read, the records read back from the table and the index on
 * disk. A call passes through up to three screens: a key summary if the routine name has one, a
 * notice if the context has no record yet, and the note editor, which Ctrl W leaves with a save
 * and Esc without one. The keys must be queued before the call, one for each screen that is to be
 * answered, so their number shows which screens a test expects.
 */
#include "help/varnhelp.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "help/help_fixture.h"
#include "help/key_summaries.h"
#include "platform/db/ntx_verifier.h"
#include "platform/db/lock_layout.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;

class VarnhelpTest : public HelpTest {};

// The note is stored beforehand, so no notice comes between the summary and the editor: "x"
// answers the summary and Esc leaves the editor. That makes at_key(0) the summary and at_key(1)
// the editor.
TEST_F(VarnhelpTest, BrowseSummaryThenTheNoteOfTheContext) {
  make_help_table();
  add_note("DBEDIT", "", "Stored note");
  // The caller's screen: a header line, a marked cell, its colour and cursor.
  Screen& s = platform.screen;
  s.say(0, 0, "HEADER LINE");
  s.say(12, 40, "CALLER");
  s.set_colour("GR+/B");
  s.move_cursor(12, 46);
  platform.tables.select(3);
  const Screen::Saved before = s.save_all();
  const ColourSetting colour = s.colour();

  type({"x", key::kEscape});
  help("DBEDIT");

  const Screen& summary = at_key(0);
  EXPECT_EQ(text(summary, 1, 0, 0), "\u250c");
  EXPECT_THAT(text(summary, 1), HasSubstr("[ VARNPAS HELP     Program:DBEDIT   Variable:  ]"));
  EXPECT_EQ(text(summary, 3, 3, 60), "- Special keys for 'moving around' the BROWSE screen are: ");
  EXPECT_EQ(text(summary, 18, 5, 52), "Esc                 - Exit the current operation");
  EXPECT_EQ(summary.at(18, 5).attr, attr(&ColourVariables::WHITE));
  EXPECT_EQ(summary.at(18, 8).attr, attr(&ColourVariables::YELLOW));
  EXPECT_EQ(text(summary, 24, 0, 33), "   Press any key to continue...   ");
  EXPECT_EQ(summary.at(24, 0).attr, attr(&ColourVariables::RBLINK));
  // Row 0 still holds the caller's header, because the summary's frame starts at row 1.
  EXPECT_EQ(text(summary, 0, 0, 10), "HEADER LINE");

  const Screen& editor = at_key(1);
  EXPECT_THAT(text(editor, 1), HasSubstr("[ VARN HELP    Called by Program: DBEDIT       Variable:  ]"));
  EXPECT_EQ(text(editor, 2, 1, 11), "Stored note");
  EXPECT_EQ(text(editor, 21, 0, 2), "\u251c\u2500\u2500");
  EXPECT_EQ(text(editor, 21, 78, 79), "\u2500\u2524");
  EXPECT_EQ(text(editor, 22, 5, 58), "Esc  (Exit)   Ctrl W (Save Changes)   F1 (Read Manual)");
  // The indicator is line/column, with lines counted from 1 and columns from 0, so an untouched
  // cursor reads 1/0.
  EXPECT_EQ(text(editor, 22, 68, 77), "1/0       ");
  EXPECT_EQ(editor.at(22, 68).attr, attr(&ColourVariables::INVERSE2));

  // The caller comes back exactly; only the cursor stays on.
  Screen expected;
  // Restoring the saved state into a fresh screen gives something to compare cell by cell.
  expected.restore(before);
  EXPECT_EQ(screen_text(s), screen_text(expected));
  // The 2000 cells are 25 rows of 80. Comparing cells also catches a wrong colour, which the text
  // comparison above cannot, and ASSERT stops at the first difference instead of reporting up to
  // 2000.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(s.cells()[i], expected.cells()[i]) << i;
  EXPECT_EQ(s.colour().standard(), colour.standard());
  EXPECT_EQ(s.row(), 12);
  EXPECT_EQ(s.col(), 46);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(platform.tables.selected(), 3);
  // The caller had area 3 selected and must get it back; area 9 must be left with no table open in
  // it.
  platform.tables.select(9);
  EXPECT_FALSE(platform.tables.used());
  EXPECT_TRUE(platform.keyboard.bound(key::kF1));
  // Esc saved nothing.
  EXPECT_EQ(records()[0].lastdate, "        ");
}

// The routine name is searched, not compared whole: MYDBEDITX gets the BROWSE summary because it
// contains DBEDIT. ACHOICEMEMOEDIT contains two known names and gets the EDITOR summary, since
// MEMOEDIT goes before ACHOICE.
TEST_F(VarnhelpTest, SummaryForTheRoutineNameInTheOrderBrowseEditorOptionBox) {
  struct Case {
    const char* routine;
    const char* first_line;  // empty: no summary
  } cases[] = {
      {"DBEDIT", "- Special keys for 'moving around' the BROWSE screen are:"},
      {"MEMOEDIT", "- Special keys for 'moving around' the EDITOR screen are:"},
      {"ACHOICE", "- Special keys for 'moving around' the Option Box are:"},
      {"MYDBEDITX", "- Special keys for 'moving around' the BROWSE screen are:"},
      {"ACHOICEMEMOEDIT", "- Special keys for 'moving around' the EDITOR screen are:"},
      {"PASFUNCT", ""},
      {"VARNPAS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    const auto& summary = key_summary_for(c.routine);
    // front() may not be called on an empty summary, so "no summary" is turned into the same empty
    // string the cases use.
    EXPECT_EQ(summary.empty() ? "" : summary.front().text, std::string(c.first_line));
  }
}

// No help table is made, so each call ends after its summary and takes one key. The captured
// screens add up over calls, which is why the second summary is at_key(1).
TEST_F(VarnhelpTest, EditorAndOptionBoxSummariesEndWithTheirHighlights) {
  type({"x", "y"});
  help("MEMOEDIT");
  EXPECT_EQ(text(at_key(0), 15, 5, 10), "Ctrl W");
  EXPECT_EQ(at_key(0).at(15, 5).attr, attr(&ColourVariables::WBLINK));
  EXPECT_EQ(at_key(0).at(17, 5).attr, attr(&ColourVariables::WHITE));
  EXPECT_EQ(text(at_key(0), 20, 5, 63), "the text is easily accessed using the special keys above...");
  help("ACHOICE");
  EXPECT_EQ(text(at_key(1), 15, 5, 60), "After highlighting the option you desire, press Enter...");
  EXPECT_EQ(at_key(1).at(15, 53).attr, attr(&ColourVariables::WHITE));
  EXPECT_EQ(at_key(1).at(15, 5).attr, attr(&ColourVariables::MAGENTA));
}

TEST_F(VarnhelpTest, NoHelpTableShowsOnlyTheSummaryAndCreatesNothing) {
  type({"x"});
  help("ACHOICE");
  EXPECT_EQ(witness.at_key.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(drive / "VARN"));
  EXPECT_FALSE(std::filesystem::exists(drive / "VARNHELP.DBF"));
  // The summary took the only key, and nothing after it waited for another.
  EXPECT_EQ(term.pending(), 0u);
}

// PASFUNCT has no summary, so the first key answers the notice and Esc leaves the editor. The
// record must be there although nothing was saved, with date and user still blank.
TEST_F(VarnhelpTest, FirstF1InANewContextAddsItsRecordWithAnEmptyNoteEvenLeftWithEsc) {
  make_help_table();
  type({"x", key::kEscape});
  help("PASFUNCT", "ARRTEMP1");

  const Screen& notice = at_key(0);
  EXPECT_THAT(text(notice, 1), HasSubstr("[ VARN HELP    Called by Program: PASFUNCT     Variable: ARRTEMP1 ]"));
  EXPECT_EQ(text(notice, 11, 17, 64), "No Online Help Messages Exist for this prompt...");
  EXPECT_EQ(text(notice, 14, 17, 60), "press  F1  to view the document for VARNPAS.");
  EXPECT_EQ(text(notice, 17, 17, 54), "          Press any key to continue...");
  // The line starts at column 17 with ten spaces, so column 27 is the "P" of "Press", where the
  // highlight begins.
  EXPECT_EQ(notice.at(17, 27).attr, attr(&ColourVariables::BINVERSE));
  EXPECT_EQ(text(notice, 10, 12, 13), "\u2554\u2550");
  EXPECT_EQ(notice.at(11, 17).attr, attr(&ColourVariables::INVERSE1));

  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].module, "VARNPAS   ");
  EXPECT_EQ(r[0].callprg, "PASFUNCT  ");
  EXPECT_EQ(r[0].helpvar, "ARRTEMP1  ");
  EXPECT_EQ(r[0].note, "");
  EXPECT_EQ(r[0].lastdate, "        ");
  EXPECT_EQ(r[0].lastuser, std::string(30, ' '));
  EXPECT_TRUE(db::verify_ntx(drive / "VARN" / "VARNHELP.NTX")) << "index built and kept";

  // The same context again finds its record through the index.
  type({"x", key::kEscape});
  help("PASFUNCT", "ARRTEMP1");
  // A search that missed the record would have added a second one for the same context.
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(VarnhelpTest, CtrlWSavesTheNoteDateAndUserAlsoWhenUnchanged) {
  make_help_table();
  add_note("DBEDIT", "", "abc");
  program.signed_in_user = "MASTER";
  type({"x", key::kCtrlW});
  help("DBEDIT");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].note, "abc");
  EXPECT_EQ(r[0].lastdate, today());
  EXPECT_EQ(r[0].lastuser, pad("MASTER", 30));
}

// The user field is made 4 wide, so "MASTER 2" is stored as "MAST". The test sets only
// last_signed_in_user, so the name has to come from there. The two "x" keys answer the summary and
// the notice; the typing after them goes to the editor.
TEST_F(VarnhelpTest, ATypedNoteIsSavedCutToTheUserFieldWithTheLastSignInAtTheMenu) {
  make_help_table(kHome, help_fields(4));
  program.last_signed_in_user = "MASTER 2";
  type({"x", "x", "first line", key::kEnter, "second", key::kCtrlW});
  help("ACHOICE");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].callprg, "ACHOICE   ");
  EXPECT_EQ(r[0].note, "first line\r\nsecond");
  EXPECT_EQ(r[0].lastuser, "MAST");
  // The line/column indicator followed the cursor.
  EXPECT_EQ(text(at_key(witness.at_key.size() - 1), 22, 68, 77), "2/6       ");
}

TEST_F(VarnhelpTest, SummaryWaitsNinetySecondsAndTheNoticeTen) {
  make_help_table();
  const auto t0 = clock.now();
  // The Esc comes 1 ms after 90 s and 10 s have both run out. If either wait lasted longer, the
  // Esc would end that screen instead, and at_key(0) would not show the editor.
  term.at(t0 + 100s + 1ms, key::kEscape);
  help("DBEDIT");
  ASSERT_EQ(witness.at_key.size(), 1u);
  // The Esc reached the editor: no notice on the screen then, and its window.
  EXPECT_EQ(text(at_key(0), 11, 17, 64), std::string(48, ' '));
  EXPECT_EQ(text(at_key(0), 22, 68, 77), "1/0       ");
  EXPECT_EQ(clock.now() - t0, 100s + 1ms);
}

// The table lies directly in the current directory, not under VARN, and its index must be built
// beside it. With no summary and a stored note, the editor is the first screen, so a single Ctrl W
// is enough.
TEST_F(VarnhelpTest, OnlyTheCurrentDirectorysTableIsUsedWithoutANotice) {
  make_help_table("VARNHELP");
  add_note("VARNPAS", "", "local note", "VARNHELP");
  type({key::kCtrlW});
  help("VARNPAS");
  EXPECT_TRUE(tones.tones.empty());
  EXPECT_EQ(text(at_key(0), 2, 1, 10), "local note");
  EXPECT_TRUE(std::filesystem::exists(drive / "VARNHELP.NTX"));
  EXPECT_EQ(records("VARNHELP")[0].lastdate, today());
}

TEST_F(VarnhelpTest, TheBuiltIndexHoldsThePlainKeyExpression) {
  make_help_table();
  add_note("DBEDIT", "", "one");
  add_note("ACHOICE", "", "two");
  type({"x", key::kEscape});
  help("VARNPAS");
  const std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_GT(ntx.size(), 64u);
  // The expression takes 22 bytes from offset 22 of the header; the next 10 must be zero, which
  // makes up the 32 compared.
  EXPECT_EQ(ntx.substr(22, 32), std::string("MODULE+CALLPRG+HELPVAR") + std::string(10, '\0'));
  auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(report) << report.status().message();
  // Two notes were added by hand, and the call for VARNPAS added the third record itself.
  EXPECT_EQ(report->entries, 3u);
}

TEST_F(VarnhelpTest, AddRefusedByAnotherStationGivesUpWithOneLine) {
  make_help_table();
  add_note("DBEDIT", "", "one");
  const std::filesystem::path dbf = drive / "VARN" / "VARNHELP.DBF";
  Station other([&](StationLink& link) {
    const int fd = ::open(dbf.c_str(), O_RDWR);
    // The table holds one record, so an added one would be number 2; holding that record's lock is
    // what blocks the add.
    if (!db::try_lock(fd, db::record_lock_offset(2), 1, db::LockMode::exclusive)) return 1;
    link.report("holding");
    link.receive();
    return 0;
  });
  // Help may start only once the other station reports its lock, or the add could get in first.
  ASSERT_EQ(other.read_line(), "holding");
  type({"x"});
  help("PASFUNCT", "ARRTEMP1");
  other.send("done");
  EXPECT_EQ(other.wait(), 0);

  EXPECT_EQ(text(at_key(0), 24, 1, 74),
            "The help table is in use at another station: the note cannot be added now.");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].callprg, "DBEDIT    ");
  EXPECT_EQ(r[0].note, "one");
  EXPECT_EQ(tones.tones.size(), 1u);
}

// Bad tables end in the error screen (a break), never a crash.
TEST_F(VarnhelpTest, BadHelpTablesShowTheErrorScreen) {
  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* logged;
  };
  auto fields_without_note = help_fields();
  // Removes HELP_NOTE, the fourth field. The first case below also stores a matching record, so
  // the lookup succeeds and the error comes from the missing note.
  fields_without_note.erase(fields_without_note.begin() + 3);
  const Case cases[] = {
      {"no HELP_NOTE field",
       [&] {
         make_help_table(kHome, fields_without_note);
         with_table(kHome, [](db::WorkAreas& t) {
           ASSERT_TRUE(t.append_blank());
           t.put("MODULE", std::string("VARNPAS"));
           t.put("CALLPRG", std::string("VARNPAS"));
           t.unlock();
         });
       },
       "HELP_NOTE"},
      {"no HELPVAR field",
       [&] {
         auto f = help_fields();
         f.erase(f.begin() + 2);
         make_help_table(kHome, f);
       },
       "undefined identifier"},
      {"memo block past the end of the memo file",
       [&] {
         make_help_table();
         add_note("VARNPAS", "", "note");
         std::string dbf = read_bytes(drive / "VARN" / "VARNHELP.DBF");
         // Counts back from the end of the file: 1 byte after the last record, then 8 for the
         // date, 30 for the user and 10 for the memo block number. Block 99 is far beyond a memo
         // file with one short note.
         const size_t memo_at = dbf.size() - 1 - 8 - 30 - 10;
         dbf.replace(memo_at, 10, "        99");
         write_bytes(drive / "VARN" / "VARNHELP.DBF", dbf);
       },
       "memo file corrupted"},
      {"index key that cannot be evaluated",
       [&] {
         make_help_table();
         add_note("VARNPAS", "", "note");
         type({key::kEscape});
         // This call builds the index that is then damaged. The note exists, so Esc alone leaves
         // the editor.
         help("VARNPAS");
         std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
         // The replacement is also 22 characters long, so nothing after it in the file moves.
         ntx.replace(22, 22, "NOSUCH+CALLPRG+HELPVAR");
         write_bytes(drive / "VARN" / "VARNHELP.NTX", ntx);
       },
       "undefined identifier NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive / "VARN");
    // A log left from the case before could satisfy this case's check.
    std::filesystem::remove(drive / "VARNERR.TXT");
    c.damage();
    // The Enter answers the error screen, after which the Break reaches the test.
    type({key::kEnter});
    EXPECT_THROW(help("VARNPAS"), Break);
    EXPECT_THAT(read_bytes(drive / "VARNERR.TXT"), HasSubstr(c.logged));
    // The Break cuts the help call short, so the tables are closed here before the next case
    // deletes their files.
    platform.tables.close_all();
  }
}

}  // namespace
}  // namespace varn::testing
