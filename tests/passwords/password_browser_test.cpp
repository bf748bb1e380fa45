/*
 * Drives the password browser with scripted keys and checks what it shows, who is signed in and
 * what reaches the table on disk. A test queues its keys first, then run() plays them to the end,
 * and the checks follow on the snapshots that F10 took along the way and on the raw bytes of the
 * file. The row builders at the top spell out whole 80-column lines, so a stray character anywhere
 * in a row fails a test. The browser tests start from a freshly made table of three records, which
 * a few of them replace by one with other fields or widths. Two plain tests call the form's field
 * checks directly, without a screen.
 */
#include "passwords/password_browser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "passwords/master_password_check.h"
#include "passwords/record_form.h"
#include "platform/db/lock_layout.h"
#include "platform/screen/screen_text.h"
#include "suite/password_table.h"
#include "support/password_fixture.h"
#include "support/test_bytes.h"

namespace varn::testing {
namespace {

using Tone = RecordingToneSink::Tone;
using namespace key;

// Colour bytes as in PC text mode: the low four bits are the foreground, the next three the
// background, and the top bit blinks. So 0x4F is bright white on red and 0x8C blinking bright red
// on black.
constexpr Attribute kYellow = 0x0E, kGreen = 0x0A, kInverse = 0x4F, kInverse1 = 0x40,
                    kBlue = 0x09, kBlinkingRed = 0x8C;  // RBLINK

// The screens' rows as they show. A date d is the fixture clock's, as the new
// table's records carry it; their time is the clock's 10:30:00.
constexpr const char* kTitleRow =
    R"(╔═══════════════════════[ BROWSE PASSWORDS - \VARNPOS\ ]═══════════════════════╗)";
// Stands on row 22 only while the browser is up, so tests use that row to tell the browser from
// the prompt.
constexpr const char* kLegendRow =
    "║Esc (Exit)   F1 (Help)   F2 (Edit)   Ctrl N (Add)   Ctrl U (Delete)           ║";
// The cells are 31, 10, 10, 10 and 13 wide; with the six frame characters that makes 80.
constexpr const char* kEmptyGridRow =
    "║                               ║          ║          ║          ║             ║";

// The password prompt, rows 11-15, with the typing masked.
Rows prompt_rows(const std::string& masked) {
  // The 26 characters before the typing, 51 for the typing and 3 after it make 80, so the frame
  // stays in place whatever the length of masked.
  return {
      "  ┌──────────────────────────────────────────────────────────────────────────┐  ",
      R"(  │  Module: \VARNPOS\                                                       │  )",
      "  │                                                                          │  ",
      "  │  Enter Your Password: " + pad(masked, 51) + "│  ",
      "  └──────────────────────────────────────────────────────────────────────────┘  ",
  };
}

// The panel, rows 2-6, on the master record and on the first demonstration record.
Rows master_panel(const std::string& d) {
  // d must be eight characters, as in 01/31/27, or the right frame shifts. The mask has one
  // asterisk for each character of the password, four for VARN.
  return {
      "║    Password: ****                                             Date: " + d + " ║",
      "║        Name: MASTER                                      Last Date: " + d + " ║",
      "║     Program: VARNPOS                                     Last Time: 10:30:00 ║",
      "║     Exclude:                                                                 ║",
      "║     Comment: INITIAL STARTUP                                                 ║",
  };
}
// Two asterisks, because this record's password is DU.
Rows demo_panel(const std::string& d) {
  return {
      "║    Password: **                                               Date: " + d + " ║",
      "║        Name: DEMO USER                                   Last Date: " + d + " ║",
      "║     Program: VARNPOS                                     Last Time: 10:30:00 ║",
      "║     Exclude: 6,7                                                             ║",
      "║     Comment: DEMO USE OF EXCLUDE                                             ║",
  };
}

// The grid's rows 11-13 on the new table: its fields as stored, the
// passwords scrambled.
Rows new_table_grid(const std::string& d) {
  // The passwords here are the scrambled bytes, unlike the panel's asterisks, and keep the length
  // of what was typed: four characters for VARN, two for DU.
  return {
      "║MASTER                         ║ U?OJ     ║ " + d + " ║ " + d + " ║ 10:30:00    ║",
      "║DEMO USER                      ║ CS       ║ " + d + " ║ " + d + " ║ 10:30:00    ║",
      "║DEMO USER                      ║ CCJKKQ   ║ " + d + " ║ " + d + " ║ 10:30:00    ║",
  };
}

// Row 24 under the browser: the place of the record among the records, and
// the mark of a marked one.
std::string status_row(const std::string& place, bool marked = false) {
  // The parts of 28, 30 and 22 make a full row of 80. Unmarked records get blanks in the middle
  // part, so a mark left standing on the screen would fail the comparison.
  return pad("", 28) + pad(marked ? "<DELETED>" : "", 30) + pad(place, 22);
}

// The whole browser, rows 1-24, as it opens on the new table.
Rows new_table_browser(const std::string& d) {
  // Adds up to 24 rows: the title, 5 of panel, 4 of frame and headings, 3 records, 7 empty grid
  // rows and 4 closing rows. A grid of ten rows therefore runs from row 11 to row 20.
  Rows rows = {kTitleRow};
  for (const std::string& row : master_panel(d)) rows.push_back(row);
  rows.insert(rows.end(), {
      "╚══════════════════════════════════════════════════════════════════════════════╝",
      "╔══════════════════════════════════════════════════════════════════════════════╗",
      "║NAME                             PASSWORD   DATE       LASTDATE   LASTTIME    ║",
      "║───────────────────────────────╥──────────╥──────────╥──────────╥─────────────║",
  });
  for (const std::string& row : new_table_grid(d)) rows.push_back(row);
  for (int i = 0; i < 7; ++i) rows.push_back(kEmptyGridRow);
  rows.insert(rows.end(), {
      "║───────────────────────────────╨──────────╨──────────╨──────────╨─────────────║",
      kLegendRow,
      "╚══════════════════════════════════════════════════════════════════════════════╝",
      status_row("1/3"),
  });
  return rows;
}

class PasswordBrowserTest : public PasswordTest {
 protected:
  // make_module also clears the tones heard while the table was made, so what a test finds in the
  // log was sounded after set-up.
  void SetUp() override { make_module(); }

  // Returns once the keys have led out of the browser, so everything must be scripted beforehand
  // and each script ends with Escape.
  void run() { run_password_browser(platform, theme, session, context_help, kPos); }

  // The date of the new table's records.
  std::string made() const { return clock.local().date.text(); }
};

TEST_F(PasswordBrowserTest, EscapeAtThePromptSoundsThreeTonesAndShowsNoBrowser) {
  type({"VA", kEscape});
  run();
  // The whole log is compared, so a further tone, or the same three in another order, would fail
  // too.
  EXPECT_EQ(tones_heard(), (std::vector<Tone>{{2432, 3}, {4132, 2}, {52, 2}}));
  EXPECT_EQ(row_text(platform.screen, 22), pad("", 80));  // no legend
  EXPECT_EQ(session.signed_in_user, "");
  EXPECT_EQ(session.last_signed_in_user, "");
  // Giving up at the prompt does not close the password table.
  EXPECT_TRUE(platform.tables.used());
}

TEST_F(PasswordBrowserTest, PromptMasksTheTypingAndHoldsUntilAMasterPasswordIsTyped) {
  // A refused password stays in the field, so Home and Ctrl Y clear it before the next try. The
  // tries are WRONG, then varn, which fails on letter case alone, then VARN after two blanks,
  // which is accepted.
  type({"WRONG", kSnapshotKey, kEnter, kSnapshotKey, kHome, kCtrlY, "varn", kEnter, kHome, kCtrlY,
        "  VARN", kEnter, kSnapshotKey, kEscape});
  run();
  // An ASSERT because the lines below index the vector; going on with fewer snapshots would read
  // past its end.
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(text_rows(snapshots[0].screen, 11, 15), prompt_rows("*****"));
  // The wait state names the routine and variable that were waiting for the key. Context help is
  // handed the same structure, so these names are part of the behaviour under test.
  EXPECT_EQ(snapshots[0].wait.routine, "PASEDIT");
  EXPECT_EQ(snapshots[0].wait.variable, "THEUSER");
  // A wrong password keeps the cursor in the field with the text as typed.
  EXPECT_EQ(row_text(snapshots[1].screen, 14), prompt_rows("*****")[3]);
  EXPECT_EQ(snapshots[1].screen.row(), 14);
  // Through the prompt with blanks before the password; letter case counts.
  EXPECT_EQ(row_text(snapshots[2].screen, 22), kLegendRow);
  // The name is set only while the browser runs: leaving it blanks signed_in_user, and
  // last_signed_in_user keeps MASTER.
  EXPECT_EQ(snapshots[2].signed_in_user, "MASTER");
  EXPECT_EQ(session.signed_in_user, "");
  EXPECT_EQ(session.last_signed_in_user, "MASTER");
}

TEST_F(PasswordBrowserTest, BrowserScreen) {
  sign_in();
  type({kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 1u);
  // The snapshot holds its own copy of the screen from the moment of the key, so what was drawn
  // after Escape does not show in it.
  const Screen& s = snapshots[0].screen;
  // The panel over the grid of the table's records, headed by its field
  // names; the password masked in the panel.
  EXPECT_EQ(text_rows(s, 1, 24), new_table_browser(made()));
  // The title centred on the upper frame, 32 characters from column 24.
  EXPECT_EQ(attr_hex(s, 1),
            attr_cells(kBlue, 24) + attr_cells(kInverse, 32) + attr_cells(kBlue, 24));
  // Captions in green, values in yellow.
  EXPECT_EQ(attr_hex(s, 2), attr_cells(kBlue, 5) + attr_cells(kGreen, 10) + attr_cells(kYellow, 7) +
                                attr_cells(kBlue, 37) + attr_cells(kGreen, 11) +
                                attr_cells(kYellow, 8) + attr_cells(kBlue, 2));
  // Yellow covers the width of the field, not of the text: 30 cells here for the six letters of
  // MASTER, and 7 in row 2 for four asterisks. The runs add up to the row: 5 + 10 + 30 + 14 + 11 +
  // 8 + 2 = 80.
  EXPECT_EQ(attr_hex(s, 3), attr_cells(kBlue, 5) + attr_cells(kGreen, 10) +
                                attr_cells(kYellow, 30) + attr_cells(kBlue, 14) +
                                attr_cells(kGreen, 11) + attr_cells(kYellow, 8) +
                                attr_cells(kBlue, 2));
  EXPECT_EQ(attr_hex(s, 22),
            attr_cells(kBlue, 1) + attr_cells(kInverse1, 78) + attr_cells(kBlue, 1));
  // While the grid waits for a key the routine is DBEDIT, where the prompt reported PASEDIT.
  EXPECT_EQ(snapshots[0].wait.routine, "DBEDIT");
}

TEST_F(PasswordBrowserTest, PanelFollowsTheGridCursor) {
  sign_in();
  // The cursor goes to record 2, back to 1, then by Ctrl PgDn to the last. The Down after that has
  // nowhere to go and must leave it on 3/3.
  type({kDown, kSnapshotKey, kUp, kSnapshotKey, kCtrlPgDn, kDown, kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 3u);
  EXPECT_EQ(text_rows(snapshots[0].screen, 2, 6), demo_panel(made()));
  EXPECT_EQ(row_text(snapshots[0].screen, 24), status_row("2/3"));
  // Shorter values cover the longer ones entirely.
  EXPECT_EQ(text_rows(snapshots[1].screen, 2, 6), master_panel(made()));
  EXPECT_EQ(row_text(snapshots[2].screen, 24), status_row("3/3"));
}

TEST_F(PasswordBrowserTest, F1RunsTheContextHelpAndTheBrowserGoesOn) {
  std::vector<WaitState> helps;
  // Has to be set before run(), which hands it to the browser.
  context_help = [&](const WaitState& w) { helps.push_back(w); };
  sign_in();
  type({kDown, kF1, kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_EQ(helps[0].routine, "DBEDIT");
  ASSERT_EQ(snapshots.size(), 1u);
  // Help returned to the same record; Down had moved to record 2 before F1 was pressed.
  EXPECT_EQ(snapshots[0].recno, 2u);
  EXPECT_TRUE(platform.keyboard.bound(kF1));
}

TEST_F(PasswordBrowserTest, WithoutAContextHelpF1DoesNothing) {
  sign_in();
  type({kF1, kSnapshotKey, kEscape});
  run();
  // With no help to call, F1 is left unbound rather than bound to something that does nothing.
  EXPECT_FALSE(platform.keyboard.bound(kF1));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 3), master_panel(made())[1]);  // the name
}

TEST_F(PasswordBrowserTest, AddWritesANewLastRecordWithTheTimeTheFormOpened) {
  // Taken before the clock is moved, since made() reads the clock at each call and the three old
  // records keep the earlier date.
  const std::string made_on = made();
  // Two seconds before midnight, so that the five-second pause in the open form crosses into the
  // next day. A record stamped on saving would carry 02/01/27 and a time just after midnight;
  // 01/31/27 and 23:59:58 show that the form's opening counts.
  clock.set_local({Date::from_ymd(2027, 1, 31), 23, 59, 58});
  sign_in();
  type({kCtrlN, kSnapshotKey});
  pause(std::chrono::seconds(5));
  type({"NEWPW", kEnter, "NEW USER", kCtrlW, kSnapshotKey, kEscape});
  run();

  ASSERT_EQ(snapshots.size(), 2u);
  const Screen& form = snapshots[0].screen;
  EXPECT_EQ(text_rows(form, 1, 4), Rows({
      R"(╔══[ Add Record ]═══════[ BROWSE PASSWORDS - \VARNPOS\ ]═══════════════════════╗)",
      "║    Password:                                                  Date: 01/31/27 ║",
      "║        Name:                                             Last Date: 01/31/27 ║",
      "║     Program:                                             Last Time: 23:59:58 ║",
  }));
  // The caption [ Add Record ] takes 14 cells from column 3 and leaves the title where it was: 3 +
  // 14 + 7 + 32 + 24 = 80.
  EXPECT_EQ(attr_hex(form, 1), attr_cells(kBlue, 3) + attr_cells(kBlinkingRed, 14) +
                                   attr_cells(kBlue, 7) + attr_cells(kInverse, 32) +
                                   attr_cells(kBlue, 24));
  EXPECT_EQ(snapshots[0].wait.routine, "PASFUNCT");
  EXPECT_EQ(snapshots[0].wait.variable, "ARRTEMP1");

  // The form's caption gone, the new record last in the grid, and current.
  const Screen& after = snapshots[1].screen;
  EXPECT_EQ(row_text(after, 1), kTitleRow);
  EXPECT_EQ(attr_hex(after, 1),
            attr_cells(kBlue, 24) + attr_cells(kInverse, 32) + attr_cells(kBlue, 24));
  EXPECT_EQ(row_text(after, 3),
            "║        Name: NEW USER                                    Last Date: 01/31/27 ║");
  Rows grid = new_table_grid(made_on);
  grid.push_back(
      "║NEW USER                       ║ MCTLR    ║ 01/31/27 ║ 01/31/27 ║ 23:59:58    ║");
  EXPECT_EQ(text_rows(after, 11, 14), grid);
  EXPECT_EQ(row_text(after, 24), status_row("4/4"));

  const auto records = pos_records();
  ASSERT_EQ(records.size(), 4u);
  const PasswordRecord& r = records[3];
  EXPECT_EQ(r.name(), pad("NEW USER", 30));
  EXPECT_EQ(r.password(), stored("NEWPW"));
  EXPECT_EQ(r.date(), "20270131");
  EXPECT_EQ(r.last_date(), "20270131");
  EXPECT_EQ(r.last_time(), "23:59:58");
  // The three fields left untouched in the form, 8 + 20 + 40 = 68 characters, are stored as
  // blanks.
  EXPECT_EQ(r.program() + r.exclude() + r.comment(), pad("", 68));
  const std::string lines = read_with_python_dbf(pos_table());
  // The same record through a reader that shares no code with the table engine. The pattern starts
  // at the deletion mark, a blank for a record that is not marked.
  EXPECT_NE(lines.find(" |NEW USER|" + hex_of(scramble_password("NEWPW")) +
                       "|2027-01-31|2027-01-31|23:59:58|||\n"),
            std::string::npos)
      << lines;
  // A record is 130 bytes with its deletion byte, so four take 520 of the 811; the other 291 are
  // not record data.
  EXPECT_NE(lines.find("size 811\n"), std::string::npos) << lines;
}

TEST_F(PasswordBrowserTest, AddAbandonedWithEscapeAppendsNothing) {
  // Comparing the whole file also catches a changed header or record count, which a look at the
  // records alone could miss.
  const std::string before = read_bytes(pos_table());
  sign_in();
  type({kDown, kCtrlN, "ABC", kEnter, "SOMEONE", kEscape, kSnapshotKey, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
  ASSERT_EQ(snapshots.size(), 1u);
  // The browser is back on the record where Ctrl N was pressed, not on the first or the last.
  EXPECT_EQ(snapshots[0].recno, 2u);
  EXPECT_EQ(row_text(snapshots[0].screen, 1), kTitleRow);
  EXPECT_EQ(row_text(snapshots[0].screen, 3), demo_panel(made())[1]);  // the name
  // Row 14 is the fourth row of the grid, where an added record would have appeared.
  EXPECT_EQ(row_text(snapshots[0].screen, 14), kEmptyGridRow);
}

TEST_F(PasswordBrowserTest, AFormWithoutANameAddsNothing) {
  const std::string before = read_bytes(pos_table());
  sign_in();
  // Ctrl W asks to save, so it is the blank name that stops the record here, not an Escape.
  type({kCtrlN, "PW", kCtrlW, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
}

TEST(RecordFormChecks, ProgramFieldIsBlankOrAModuleName) {
  // In these rows a value passes if it is blank, or if VARN is directly followed by a character
  // other than a blank. Where VARN stands does not matter, which is why XVARNX passes and VARN
  // alone does not.
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"        ", true}, {"VARNPOS ", true}, {"VARNINV ", true}, {" VARNGL ", true},
      {"VARN    ", false}, {"POS     ", false}, {"INVENT  ", false}, {" VARN   ", false},
      {"XVARNX  ", true},
  };
  for (const auto& c : cases) {
    // Names the value in the failure message; otherwise a failing row could not be told from the
    // others.
    SCOPED_TRACE(c.value);
    EXPECT_EQ(program_field_valid(c.value), c.valid);
  }
}

TEST(RecordFormChecks, PasswordsThatCouldNeverBeMatchedAreRefusedWithTheReason) {
  EXPECT_EQ(password_refusal("!ABC   "), "This password could never be matched: it may not begin with !");
  EXPECT_EQ(password_refusal("ABCDEF'"),
            "This password could never be matched: with 7 characters it may not end with '");
  // In the pairs these tests use, such as NEWPW and MCTLR, the nth character goes down by n codes.
  // A # in third place, 35 - 3 = 32, thus turns into a blank, and AB# would be stored like AB with
  // its padding. The ' in seventh place, 39 - 7, and the ! in first, 33 - 1, end as blanks
  // likewise.
  EXPECT_EQ(password_refusal("AB#    "),
            "This password could never be matched: with 3 characters it may not end with #");
  // The same ' is accepted as a fourth character, since the rule depends on the position. An empty
  // answer means no refusal, and a blank password gets one too.
  EXPECT_EQ(password_refusal("ABC'   "), "");
  EXPECT_EQ(password_refusal("SECRET "), "");
  EXPECT_EQ(password_refusal("       "), "");
  // The second argument is the width of the table's password field. Trailing blanks do not count
  // towards it: SECRET has 6 characters and is refused at 5, SECRE fits exactly.
  EXPECT_EQ(password_refusal("SECRET ", 5),
            "This password could never be matched: the password file keeps only 5 characters");
  EXPECT_EQ(password_refusal("SECRE  ", 5), "");
}

TEST_F(PasswordBrowserTest, ProgramFieldRefusesAndUpperCasesInTheForm) {
  sign_in();
  // The field refuses pos and keeps the cursor, so it must be cleared before varnpos is typed.
  // Both show in capitals, and the accepted one is stored that way.
  type({kCtrlN, "PW", kEnter, "SOMEONE", kEnter, "pos", kEnter, kSnapshotKey, kHome, kCtrlY,
        "varnpos", kEnter, kSnapshotKey, kCtrlW, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0].screen.row(), 4);  // still in the program field
  EXPECT_EQ(row_text(snapshots[0].screen, 4),
            "║     Program: POS                                         Last Time: 10:30:00 ║");
  EXPECT_EQ(snapshots[1].screen.row(), 5);  // on to the exclude list
  const auto records = pos_records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].program(), "VARNPOS ");
}

TEST_F(PasswordBrowserTest, AnUnmatchablePasswordKeepsTheCursorAndSaysWhy) {
  sign_in();
  // Two Escapes: the first abandons the form, the second leaves the browser.
  type({kCtrlN, "!AB", kEnter, kSnapshotKey, kHome, kCtrlY, "AB", kEnter, kSnapshotKey, kEscape,
        kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(row_text(snapshots[0].screen, 24),
            pad("This password could never be matched: it may not begin with !", 80));
  EXPECT_EQ(snapshots[0].screen.row(), 2);
  // Left once it is taken: row 24 as it was, the cursor in the name.
  EXPECT_EQ(row_text(snapshots[1].screen, 24), status_row("1/3"));
  EXPECT_EQ(snapshots[1].screen.row(), 3);
  EXPECT_EQ(pos_records().size(), 3u);
}

TEST_F(PasswordBrowserTest, EditKeepsMasterNamesAndTheDates) {
  // Only name and password are written for this fourth record, so its dates stay blank, which the
  // form below shows as empty slashes.
  add_user("MASTERS", "SECOND");
  const auto before = pos_records();
  // Forty days on, so that an edit which stamped today's date would differ from the records read
  // before.
  clock.advance(std::chrono::hours(24 * 40));
  sign_in();
  // NEWMAST has seven characters and fills the password field, which moves the cursor on by
  // itself; an Enter after it would skip the name. The Enter after the comment, the last field,
  // finishes the form. Record 4 is saved with nothing typed, so its change of name comes from the
  // saving alone.
  type({
      // Record 1, MASTER: a new password and another name typed.
      kF2, kHome, kCtrlY, "NEWMAST", kHome, kCtrlY, "BOSS", kEnter, kEnter, kEnter, kHome, kCtrlY,
      "NEW COMMENT", kEnter,
      // Record 2, DEMO USER: named MASTER, it becomes a master record.
      kDown, kF2, kEnter, kHome, kCtrlY, "MASTER", kCtrlW,
      // Record 3: an ordinary rename.
      kDown, kF2, kEnter, kHome, kCtrlY, "SOMEONE", kCtrlW,
      // Record 4, MASTERS: the name becomes MASTER.
      kDown, kF2, kSnapshotKey, kCtrlW, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(text_rows(snapshots[0].screen, 1, 2), Rows({
      R"(╔══[ Edit Record ]══════[ BROWSE PASSWORDS - \VARNPOS\ ]═══════════════════════╗)",
      "║    Password: ******                                           Date:   /  /   ║",  // SECOND
  }));

  const auto after = pos_records();
  ASSERT_EQ(after.size(), 4u);
  // BOSS was typed over this name, yet a master record keeps the name MASTER, while the new
  // password and comment typed in the same form are stored.
  EXPECT_EQ(after[0].name(), pad("MASTER", 30));
  EXPECT_EQ(after[0].password(), stored("NEWMAST"));
  EXPECT_EQ(after[0].comment(), pad("NEW COMMENT", 40));
  EXPECT_EQ(after[0].program(), "VARNPOS ");
  EXPECT_EQ(after[1].name(), pad("MASTER", 30));
  EXPECT_EQ(after[1].password(), stored("DU"));
  EXPECT_EQ(after[1].exclude(), pad("6,7", 20));
  EXPECT_EQ(after[2].name(), pad("SOMEONE", 30));
  EXPECT_EQ(after[3].name(), pad("MASTER", 30));
  EXPECT_EQ(after[3].password(), stored("SECOND"));
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(after[i].date() + after[i].last_date() + after[i].last_time(),
              before[i].date() + before[i].last_date() + before[i].last_time());
  }
  // The new master's password lets in; so does the renamed record's.
  EXPECT_TRUE(master_password_matches(platform, "NEWMAST"));
  EXPECT_FALSE(master_password_matches(platform, "VARN"));
  EXPECT_TRUE(master_password_matches(platform, "DU"));
  // The check leaves the table on the record that matched, here record 2 with DU, so the search
  // does not stop at the first master record.
  EXPECT_EQ(platform.tables.recno(), 2u);
}

TEST_F(PasswordBrowserTest, CtrlUMarksAndUnmarksAndAMarkedMasterStillLetsIn) {
  sign_in();
  type({kCtrlU, kSnapshotKey, kEscape});
  run();
  EXPECT_TRUE(pos_records()[0].deleted());
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 24), status_row("1/3", true));
  // Marked records stay in the grid.
  EXPECT_EQ(row_text(snapshots[0].screen, 11), new_table_grid(made())[0]);

  // Signs in again with the password of the record just marked, so reaching the browser proves
  // that a marked master still counts. The same Ctrl U then takes the mark off.
  sign_in();
  type({kCtrlU, kSnapshotKey, kEscape});
  run();
  EXPECT_FALSE(pos_records()[0].deleted());
  // Snapshots pile up over both runs, so the second run's is at index 1.
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(row_text(snapshots[1].screen, 24), status_row("1/3"));
}

TEST_F(PasswordBrowserTest, OtherKeysDoNothing) {
  const std::string before = read_bytes(pos_table());
  sign_in();
  type({kEnter, "x", kF5, kSnapshotKey, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 3), master_panel(made())[1]);  // the name
}

TEST_F(PasswordBrowserTest, TableWithOtherFieldsIsBrowsedByItsOwnFieldNames) {
  // The module's own table is open from the set-up and has to be closed before another takes its
  // place.
  db::WorkAreas& t = platform.tables;
  t.close();
  // An extra field in front shifts the others by one. The grid follows the table's order, so
  // USERID leads and LASTTIME no longer fits, while the panel still finds the name by its field
  // name.
  std::vector<db::FieldSpec> fields = {{"USERID", db::FieldType::character, 6, 0}};
  for (const PasswordField& f : kPasswordFields)
    fields.push_back({std::string(f.name), static_cast<db::FieldType>(f.type), f.length, 0});
  t.create("\\VARNPOS\\OTHER.DBF", fields);
  t.use("\\VARNPOS\\OTHER.DBF");
  add_user("MASTER", "VARN");
  sign_in();
  type({kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 9),
            "║USERID   NAME                             PASSWORD   DATE       LASTDATE      ║");
  EXPECT_EQ(row_text(snapshots[0].screen, 3),
            "║        Name: MASTER                                      Last Date:   /  /   ║");
}

// A password table made by another tool, its fields at other widths, open
// in area 1 with the master record MASTER/VARN.
class OtherWidthsTest : public PasswordBrowserTest {
 protected:
  // Takes over the usual fields in their usual order and replaces only the widths given. A name in
  // widths that is not a password field is passed over without notice.
  void open_table(const std::vector<std::pair<std::string, int>>& widths) {
    db::WorkAreas& t = platform.tables;
    t.close();
    std::vector<db::FieldSpec> fields;
    for (const PasswordField& f : kPasswordFields) {
      int length = f.length;
      for (const auto& [name, width] : widths)
        if (name == f.name) length = width;
      fields.push_back({std::string(f.name), static_cast<db::FieldType>(f.type), length, 0});
    }
    t.create("\\VARNPOS\\OTHER.DBF", fields);
    t.use("\\VARNPOS\\OTHER.DBF");
    add_user("MASTER", "VARN");
  }
  // Moves the table to recno, so it is meant for checks after run(). std::get throws if the value
  // is not a string, which limits it to character fields.
  std::string field(uint32_t recno, const char* name) {
    platform.tables.go_to(recno);
    return std::get<std::string>(platform.tables.get(name));
  }
};

TEST_F(OtherWidthsTest, AnEditWritesBackOnlyTheFieldsTheUserChanged) {
  open_table({{"NAME", 40}, {"PROGRAM", 12}, {"EXCLUDE", 30}, {"COMMENT", 60}});
  // These four values are longer than the usual 30, 8, 20 and 40 characters; the name fills all
  // 40. Writing back a value cut to the usual width would lose its end, and the checks would see
  // it.
  const std::string name = pad("A USER WHOSE NAME RUNS PAST THIRTY CHARS", 40);
  const std::string module = pad("VARNPOS-WIDE", 12);
  const std::string exclude = pad("1,2,3,4,5,6,7,8,9,10,11,12,13", 30);
  const std::string comment = pad(std::string(45, 'c') + " and more", 60);
  add_user(name, "PW");
  set_fields(2, {{"PROGRAM", module}, {"EXCLUDE", exclude}, {"COMMENT", comment}});
  // add_user and set_fields left record 2 current; the script counts its Down from record 1.
  platform.tables.go_top();
  sign_in();
  // The first edit saves with nothing changed. In the second, four Enters pass the password, name,
  // program and exclude list to reach the comment.
  type({kDown, kF2, kCtrlW,
        // Then only the comment changed.
        kF2, kEnter, kEnter, kEnter, kEnter, kHome, kCtrlY, "NEW", kCtrlW, kEscape});
  run();
  EXPECT_EQ(field(2, "NAME"), name);
  EXPECT_EQ(field(2, "PROGRAM"), module);
  EXPECT_EQ(field(2, "EXCLUDE"), exclude);
  // A changed field is replaced over its full 60 characters, so no end of the old 54-character
  // comment stays behind.
  EXPECT_EQ(field(2, "COMMENT"), pad("NEW", 60));
  EXPECT_EQ(field(2, "PASSWORD"), stored("PW"));
}

TEST_F(OtherWidthsTest, APasswordLongerThanANarrowPasswordFieldIsRefused) {
  open_table({{"PASSWORD", 5}});
  sign_in();
  type({kCtrlN, "SECRET", kEnter, kSnapshotKey, kHome, kCtrlY, "SECRE", kEnter, "SOMEONE", kCtrlW,
        kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 24),
            pad("This password could never be matched: the password file keeps only 5 characters", 80));
  EXPECT_EQ(snapshots[0].screen.row(), 2);
  ASSERT_EQ(platform.tables.reccount(), 2u);
  // Compared without stored(), which pads to 7: five characters fill this field of 5 exactly.
  EXPECT_EQ(field(2, "PASSWORD"), scramble_password("SECRE"));
  EXPECT_EQ(field(2, "NAME"), pad("SOMEONE", 30));
}

TEST_F(PasswordBrowserTest, AnAddRefusedByAnotherStationWritesNothingAndSaysSo) {
  const std::string before = read_bytes(pos_table());
  // Another station holds the lock of the record an append would make.
  const int fd = ::open(pos_table().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // The table has three records, so an append would make number 4. The descriptor stays open until
  // run() is over, because closing it would give up the lock.
  ASSERT_TRUE(db::try_lock(fd, db::record_lock_offset(4), 1, db::LockMode::exclusive).is_ok());
  sign_in();
  type({kDown, kCtrlN, "PW", kEnter, "SOMEONE", kCtrlW, "x", kSnapshotKey, kEscape});
  run();
  ::close(fd);
  EXPECT_EQ(read_bytes(pos_table()), before);
  // Guards the calls to back() below, which are undefined on an empty vector.
  ASSERT_FALSE(tones.row24.empty());
  EXPECT_EQ(tones_heard().back(), (Tone{52, 2}));
  // Read from the tone log, which keeps what row 24 showed as each tone sounded. By the time of
  // the snapshot the message has gone and the status row is back.
  EXPECT_EQ(tones.row24.back(),
            pad("Password file locked by another station...  Record not added", 80));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 2u);
  EXPECT_EQ(row_text(snapshots[0].screen, 24), status_row("2/3"));
}

}  // namespace
}  // namespace varn::testing
