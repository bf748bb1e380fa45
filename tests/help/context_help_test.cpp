/*
 * Exercises the help call from the caller's screen through the key summary, the notice for a
 * context without a note, and the note editor, down to the record and index on the drive. A test
 * prepares the table, queues the keys and then calls help, which takes the keys in order.
 * Afterwards at_key(n) gives the screen as it stood when key n was taken, and records() reads the
 * table back. Which key goes to which step depends on the context: the summary appears only for
 * certain routine names, and the notice only where a note is lacking.
 */
#include "help/context_help.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "help/key_summaries.h"
#include "platform/db/lock_layout.h"
#include "platform/db/ntx_verifier.h"
#include "support/help_fixture.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;
using C = ColourVariables;

// Adds a way to name a colour by its member of ColourVariables, so expected rows follow the colour
// table instead of fixed attribute values.
class ContextHelpTest : public HelpTest {
 protected:
  // A colour over n cells, as attr_hex writes a row.
  std::string cells(std::string ColourVariables::*colour, int n) const {
    return attr_cells(attr(colour), n);
  }
};

// The note editor's window, rows 1-23: the top of its frame (with the
// context), the note's lines and the line/column indicator.
Rows editor_window(const std::string& top, const Rows& note, const std::string& position) {
  // The top row, 19 note lines and three closing rows make the 23 rows from 1 to 23.
  Rows rows{top};
  for (size_t line = 0; line < 19; ++line)
    rows.push_back("│" + pad(line < note.size() ? note[line] : "", 78) + "│");
  rows.push_back("├" + repeat("─", 78) + "┤");
  // The fixed text is 67 cells wide and the indicator 11, which fill the 78 cells between the
  // sides.
  rows.push_back("│    Esc  (Exit)   Ctrl W (Save Changes)   F1 (Read Manual)         " +
                 pad(position, 11) + "│");
  rows.push_back("└" + repeat("─", 78) + "┘");
  return rows;
}

TEST_F(ContextHelpTest, BrowseSummaryThenTheNoteOfTheContext) {
  // The record added here matches the context, so the editor follows the summary directly and no
  // notice takes a key.
  make_help_table();
  add_note("DBEDIT", "", "Stored note");
  // The caller's screen: a header line, a marked cell, its colour and cursor.
  Screen& s = platform.screen;
  s.say(0, 0, "HEADER LINE");
  s.say(12, 40, "CALLER");
  s.set_colour("GR+/B");
  s.move_cursor(12, 46);
  // The caller's selected work area is part of what must come back, so it is set to something
  // definite first.
  platform.tables.select(3);
  const Screen::Saved before = s.save_all();
  const ColourSetting colour = s.colour();

  // The x ends the summary and Esc leaves the editor without saving.
  type({"x", key::kEscape});
  help("DBEDIT");

  // The summary under the caller's header line.
  const Screen& summary = at_key(0);
  EXPECT_EQ(text_rows(summary, 0, 24),
            Rows({
                "HEADER LINE                                                                     ",
                "┌───────────────[ VARNPAS HELP     Program:DBEDIT   Variable:  ]───────────────┐",
                "│                                                                              │",
                "│  - Special keys for 'moving around' the BROWSE screen are:                   │",
                "│                                                                              │",
                "│    Left Arrow Key      - Move to next field to your left                     │",
                "│    Right Arrow Key     - Move to next field to your right                    │",
                "│    Ctrl Home           - Go to the leftmost field                            │",
                "│    Ctrl End            - Go to the rightmost field (on the end of the record)│",
                "│    Up Arrow            - Move highlight to the previous record               │",
                "│    Down Arrow          - Move highlight to the next record                   │",
                "│    PgUp                - Page up a full screen of records                    │",
                "│    PgDn                - Page down a full screen of records                  │",
                "│    Ctrl PgUp           - Go to the beginning of the file                     │",
                "│    Ctrl PgDn           - Go to the end or last record of the file            │",
                "│    Ctrl N              - Add a record (where applicable)                     │",
                "│    Ctrl U              - Delete a record (where applicable)                  │",
                "│    F5,F6,F7            - To seek/find a record based upon the active index   │",
                "│    Esc                 - Exit the current operation                          │",
                "│                                                                              │",
                "│    Remember that there are many more fields to the right of the screen.      │",
                "│    Press the right arrow key to view them...                                 │",
                "│                                                                              │",
                "└──────────────────────────────────────────────────────────────────────────────┘",
                "   Press any key to continue...                                                 ",
            }));
  // Frame and margin take 5 cells, "Esc" 3, and the blanks with the explanation 45; the remaining
  // 27 run to the right side.
  EXPECT_EQ(attr_hex(summary, 18),
            cells(&C::BLUE, 5) + cells(&C::WHITE, 3) + cells(&C::YELLOW, 45) + cells(&C::BLUE, 27));
  // The prompt's colour spans its 28 characters with three blanks on either side, 34 cells in all.
  EXPECT_EQ(attr_hex(summary, 24), cells(&C::RBLINK, 34) + cells(&C::BLUE, 46));

  const Screen& editor = at_key(1);
  EXPECT_EQ(text_rows(editor, 1, 23),
            editor_window(
                "┌─────────[ VARN HELP    Called by Program: DBEDIT       Variable:  ]──────────┐",
                {"Stored note"}, "1/0"));
  EXPECT_EQ(attr_hex(editor, 22),
            cells(&C::BLUE, 1) + cells(&C::INVERSE2, 78) + cells(&C::BLUE, 1));

  // The caller comes back exactly; only the cursor stays on.
  Screen expected;
  // The saved state goes into a fresh screen, which gives text and cells to compare the caller's
  // screen against.
  expected.restore(before);
  EXPECT_EQ(screen_text(s), screen_text(expected));
  // 2000 cells are 25 rows of 80. The assertion stops at the first one that differs and prints its
  // index, from which row and column follow.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(s.cells()[i], expected.cells()[i]) << i;
  EXPECT_EQ(s.colour().standard(), colour.standard());
  EXPECT_EQ(s.row(), 12);
  EXPECT_EQ(s.col(), 46);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(platform.tables.selected(), 3);
  // No table may stay open in area 9 once the help has returned.
  platform.tables.select(9);
  EXPECT_FALSE(platform.tables.used());
  // F1 must be bound after the call, or the user could not ask for help a second time.
  EXPECT_TRUE(platform.keyboard.bound(key::kF1));
  // Esc saved nothing.
  EXPECT_EQ(records()[0].lastdate, "        ");
}

// The name only has to contain one of the words: MYDBEDITX gets the BROWSE summary.
// ACHOICEMEMOEDIT contains two of them and gets the EDITOR summary, which shows that MEMOEDIT is
// tried before ACHOICE.
TEST_F(ContextHelpTest, SummaryForTheRoutineNameInTheOrderBrowseEditorOptionBox) {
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
    // front() on an empty summary would be undefined behaviour, so emptiness is tested first and
    // stands for "no summary".
    EXPECT_EQ(summary.empty() ? "" : summary.front().text, std::string(c.first_line));
  }
}

TEST_F(ContextHelpTest, EditorAndOptionBoxSummariesEndWithTheirHighlights) {
  // Without a help table each call takes a single key, so x ends the first summary and y the
  // second.
  type({"x", "y"});
  help("MEMOEDIT");
  EXPECT_EQ(text_rows(at_key(0), 15, 20),
            Rows({
                "│    Ctrl W              - SAVE Changes and Exit                               │",
                "│    Esc                 - ABORT Changes and Exit                              │",
                "│    F2                  - Import another text file into your document         │",
                "│                                                                              │",
                "│    The margin may exceed the boundaries on the right side of the screen, but │",
                "│    the text is easily accessed using the special keys above...               │",
            }));
  // The six cells of "Ctrl W" have a highlight of their own, then the explanation goes on in
  // yellow.
  EXPECT_EQ(attr_hex(at_key(0), 15), cells(&C::BLUE, 5) + cells(&C::WBLINK, 6) +
                                         cells(&C::YELLOW, 37) + cells(&C::BLUE, 32));
  EXPECT_EQ(attr_hex(at_key(0), 17),
            cells(&C::BLUE, 5) + cells(&C::WHITE, 2) + cells(&C::YELLOW, 63) + cells(&C::BLUE, 10));
  help("ACHOICE");
  EXPECT_EQ(text(at_key(1), 15),
            "│    After highlighting the option you desire, press Enter...                  │");
  // "After highlighting the option you desire, press " is 48 cells, "Enter" 5 and the dots 3.
  EXPECT_EQ(attr_hex(at_key(1), 15), cells(&C::BLUE, 5) + cells(&C::MAGENTA, 48) +
                                         cells(&C::WHITE, 5) + cells(&C::MAGENTA, 3) +
                                         cells(&C::BLUE, 19));
}

TEST_F(ContextHelpTest, NoHelpTableShowsOnlyTheSummaryAndCreatesNothing) {
  type({"x"});
  help("ACHOICE");
  // A single key taken means that neither the notice nor the editor came up after the summary.
  EXPECT_EQ(witness.at_key.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(drive / "VARN"));
  EXPECT_FALSE(std::filesystem::exists(drive / "VARNHELP.DBF"));
  EXPECT_EQ(term.pending(), 0u);
}

TEST_F(ContextHelpTest, FirstF1InANewContextAddsItsRecordWithAnEmptyNoteEvenLeftWithEsc) {
  make_help_table();
  // PASFUNCT has no summary, so x answers the notice and Esc leaves the editor.
  type({"x", key::kEscape});
  help("PASFUNCT", "ARRTEMP1");

  const Screen& notice = at_key(0);
  EXPECT_EQ(text(notice, 1),
            "┌─────[ VARN HELP    Called by Program: PASFUNCT     Variable: ARRTEMP1 ]──────┐");
  EXPECT_EQ(text_rows(notice, 10, 17),
            Rows({
                "│           ╔════════════════════════════════════════════════════════╗         │",
                "│           ║    No Online Help Messages Exist for this prompt...    ║         │",
                "│           ║                                                        ║         │",
                "│           ║    You can type in any help message you wish, or       ║         │",
                "│           ║    press  F1  to view the document for VARNPAS.        ║         │",
                "│           ║                                                        ║         │",
                "│           ║                                                        ║         │",
                "│           ║              Press any key to continue...              ║         │",
            }));
  // The notice box is 58 cells wide and starts at column 12.
  EXPECT_EQ(attr_hex(notice, 11),
            cells(&C::BLUE, 12) + cells(&C::INVERSE1, 58) + cells(&C::BLUE, 10));
  // The highlight begins 5 cells into the box and covers ten blanks before the 28 characters of
  // the prompt, which gives its 38 cells.
  EXPECT_EQ(attr_hex(notice, 17), cells(&C::BLUE, 12) + cells(&C::INVERSE1, 5) +
                                      cells(&C::BINVERSE, 38) + cells(&C::INVERSE1, 15) +
                                      cells(&C::BLUE, 10));

  // The record is there although Esc saved nothing; its date and user stay blank, because only a
  // save fills them in. Names come back padded to the field's width of 10.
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
  // Had the lookup missed the record, the call would have added a second one.
  EXPECT_EQ(records().size(), 1u);
}

TEST_F(ContextHelpTest, CtrlWSavesTheNoteDateAndUserAlsoWhenUnchanged) {
  make_help_table();
  add_note("DBEDIT", "", "abc");
  session.signed_in_user = "MASTER";
  // The x ends the summary; Ctrl W then saves without a single change to the note.
  type({"x", key::kCtrlW});
  help("DBEDIT");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].note, "abc");
  EXPECT_EQ(r[0].lastdate, today());
  // The user's name is stored padded to the 30 characters of its field.
  EXPECT_EQ(r[0].lastuser, pad("MASTER", 30));
}

TEST_F(ContextHelpTest, ATypedNoteIsSavedCutToTheUserFieldWithTheLastSignInAtTheMenu) {
  // The user field is only four characters wide here, so "MASTER 2" is stored as "MAST".
  make_help_table(kHome, help_fields(4));
  // Nobody is set as signed in, so the name comes from the last sign-in.
  session.last_signed_in_user = "MASTER 2";
  // The first x ends the summary and the second the notice, since this context has no note yet;
  // the text after them goes to the editor.
  type({"x", "x", "first line", key::kEnter, "second", key::kCtrlW});
  help("ACHOICE");
  const std::vector<HelpRecord> r = records();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].callprg, "ACHOICE   ");
  // Enter is stored as a carriage return and a line feed.
  EXPECT_EQ(r[0].note, "first line\r\nsecond");
  EXPECT_EQ(r[0].lastuser, "MAST");
  // The line/column indicator followed the cursor.
  EXPECT_EQ(text(at_key(witness.at_key.size() - 1), 22),
            "│    Esc  (Exit)   Ctrl W (Save Changes)   F1 (Read Manual)         2/6        │");
}

TEST_F(ContextHelpTest, SummaryWaitsNinetySecondsAndTheNoticeTen) {
  make_help_table();
  const auto t0 = clock.now();
  // The summary gives up after 90 seconds and the notice after 10 more, so an Esc one millisecond
  // past 100 seconds finds the editor open.
  term.at(t0 + 100s + 1ms, key::kEscape);
  help("DBEDIT");
  // Steps that time out take no key, so the editor's Esc is the only one recorded.
  ASSERT_EQ(witness.at_key.size(), 1u);
  // The Esc reached the editor: no notice on the screen then, and its window.
  EXPECT_EQ(text_rows(at_key(0), 1, 23),
            editor_window(
                "┌─────────[ VARN HELP    Called by Program: DBEDIT       Variable:  ]──────────┐",
                {}, "1/0"));
  EXPECT_EQ(clock.now() - t0, 100s + 1ms);
}

TEST_F(ContextHelpTest, OnlyTheCurrentDirectorysTableIsUsedWithoutANotice) {
  make_help_table("VARNHELP");
  add_note("VARNPAS", "", "local note", "VARNHELP");
  // VARNPAS has no summary and its note exists, so the editor gets the first key.
  type({key::kCtrlW});
  help("VARNPAS");
  // Silence shows that using the table in the current directory raises no warning.
  EXPECT_TRUE(tones.tones.empty());
  // One side, the 10 characters of the note, 68 blanks and the other side make 80 cells.
  EXPECT_EQ(text(at_key(0), 2), "│local note" + std::string(68, ' ') + "│");
  EXPECT_TRUE(std::filesystem::exists(drive / "VARNHELP.NTX"));
  EXPECT_EQ(records("VARNHELP")[0].lastdate, today());
}

TEST_F(ContextHelpTest, TheBuiltIndexHoldsThePlainKeyExpression) {
  make_help_table();
  add_note("DBEDIT", "", "one");
  add_note("ACHOICE", "", "two");
  // This context has no record, so x answers the notice, and the call adds the third entry counted
  // at the end.
  type({"x", key::kEscape});
  help("VARNPAS");
  const std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
  // The check makes sure the 32 bytes read from offset 22 really exist.
  ASSERT_GT(ntx.size(), 64u);
  // The expression is 22 characters long, and the rest of the 32 bytes must be zero.
  EXPECT_EQ(ntx.substr(22, 32), std::string("MODULE+CALLPRG+HELPVAR") + std::string(10, '\0'));
  auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
  ASSERT_TRUE(report) << report.status().message();
  // Two notes added above and the record the call itself added.
  EXPECT_EQ(report->entries, 3u);
}

// The table holds one record, so the new one would be number 2, and that is the record the other
// station locks.
TEST_F(ContextHelpTest, AddRefusedByAnotherStationGivesUpWithOneLine) {
  make_help_table();
  add_note("DBEDIT", "", "one");
  const std::filesystem::path dbf = drive / "VARN" / "VARNHELP.DBF";
  Station other([&](StationLink& link) {
    const int fd = ::open(dbf.c_str(), O_RDWR);
    // If the lock fails the station ends with 1 and never reports "holding", so the test stops at
    // the assertion below.
    if (!db::try_lock(fd, db::record_lock_offset(2), 1, db::LockMode::exclusive)) return 1;
    link.report("holding");
    // Waiting for a message keeps the lock in place while the help call runs.
    link.receive();
    return 0;
  });
  // The help call may start only after this report, or it could add the record before the lock
  // exists.
  ASSERT_EQ(other.read_line(), "holding");
  type({"x"});
  help("PASFUNCT", "ARRTEMP1");
  // The station is released before the checks, so a failing one cannot leave it waiting.
  other.send("done");
  EXPECT_EQ(other.wait(), 0);

  EXPECT_EQ(text(at_key(0), 24),
            pad(" The help table is in use at another station: the note cannot be added now.", 80));
  const std::vector<HelpRecord> r = records();
  // The table must hold just the old record with its note unchanged, and no half-added one.
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0].callprg, "DBEDIT    ");
  EXPECT_EQ(r[0].note, "one");
  EXPECT_EQ(tones.tones.size(), 1u);
}

// Bad tables end in the error screen (a break), never a crash.
TEST_F(ContextHelpTest, BadHelpTablesShowTheErrorScreen) {
  struct Case {
    const char* what;
    // Builds the table and spoils it. The log then has to contain the text in logged, not equal
    // it.
    std::function<void()> damage;
    const char* logged;
  };
  auto fields_without_note = help_fields();
  // Position 3 is HELP_NOTE, after MODULE, CALLPRG and HELPVAR; the next case takes out position
  // 2.
  fields_without_note.erase(fields_without_note.begin() + 3);
  const Case cases[] = {
      {"no HELP_NOTE field",
       [&] {
         // A record matching the context is needed, so that the call gets as far as reading the
         // note from it.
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
         // The index key names HELPVAR, so without that field the expression cannot be evaluated.
         f.erase(f.begin() + 2);
         make_help_table(kHome, f);
       },
       "undefined identifier"},
      {"memo block past the end of the memo file",
       [&] {
         make_help_table();
         add_note("VARNPAS", "", "note");
         std::string dbf = read_bytes(drive / "VARN" / "VARNHELP.DBF");
         // Counting back from the end of the file: one closing byte, 30 for the user, 8 for the
         // date, then the 10 of the memo field itself. This relies on the damaged record being the
         // last in the table.
         const size_t memo_at = dbf.size() - 1 - 8 - 30 - 10;
         // The block number is written right-aligned over the full width of 10, so no other byte
         // of the table moves.
         dbf.replace(memo_at, 10, "        99");
         write_bytes(drive / "VARN" / "VARNHELP.DBF", dbf);
       },
       "memo file corrupted"},
      {"index key that cannot be evaluated",
       [&] {
         make_help_table();
         add_note("VARNPAS", "", "note");
         // An undamaged call comes first, because it builds the index file that is spoiled next.
         type({key::kEscape});
         help("VARNPAS");
         std::string ntx = read_bytes(drive / "VARN" / "VARNHELP.NTX");
         // NOSUCH is as long as MODULE, so the replacement keeps the header's layout.
         ntx.replace(22, 22, "NOSUCH+CALLPRG+HELPVAR");
         write_bytes(drive / "VARN" / "VARNHELP.NTX", ntx);
       },
       "undefined identifier NOSUCH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the table, index and log of the one before; an old log could
    // otherwise satisfy the text check.
    std::filesystem::remove_all(drive / "VARN");
    std::filesystem::remove(drive / "VARNERR.TXT");
    c.damage();
    // Queued after the damage, since the last case makes a help call of its own that would take
    // the key.
    type({key::kEnter});
    EXPECT_THROW(help("VARNPAS"), Break);
    EXPECT_THAT(read_bytes(drive / "VARNERR.TXT"), HasSubstr(c.logged));
    // The tables are closed here, before the next turn removes their directory and builds it anew.
    platform.tables.close_all();
  }
}

}  // namespace
}  // namespace varn::testing
