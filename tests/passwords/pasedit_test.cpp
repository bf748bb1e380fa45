#include "passwords/pasedit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "password_fixture.h"
#include "passwords/f_getpas.h"
#include "passwords/password_table.h"
#include "passwords/record_form.h"
#include "platform/db/lock_layout.h"
#include "support/test_bytes.h"

namespace varn::testing {
namespace {

using Tone = RecordingToneSink::Tone;
using namespace key;

constexpr Attribute kYellow = 0x0E, kGreen = 0x0A, kInverse = 0x4F, kInverse1 = 0x40,
                    kBlue = 0x09;

class PaseditTest : public PasswordTest {
 protected:
  // make_module also forgets the tones sounded while the table was made, so a test can compare the
  // whole list of tones with what the editor alone sounded. If it fails, its fatal assertion in
  // SetUp keeps the test body from running.
  void SetUp() override { make_module(); }

  void run() { EXPECT_EQ(PASEDIT(program, kPos), ""); }

  // The panel's values as a snapshot shows them.
  static std::string panel(const Screen& s, int row) { return text(s, row, 15, 54); }
  // True iff one of the grid's data rows begins with the text.
  static bool grid_shows(const Screen& s, const std::string& begins) {
    for (int row = 11; row <= 20; ++row)
      if (text(s, row, 1, static_cast<int>(begins.size())) == begins) return true;
    return false;
  }
};

TEST_F(PaseditTest, EscapeAtThePromptSoundsThreeTonesAndShowsNoBrowser) {
  type({"VA", kEscape});
  run();
  EXPECT_EQ(tones_heard(), (std::vector<Tone>{{2432, 3}, {4132, 2}, {52, 2}}));
  EXPECT_NE(text(22, 1, 10), "Esc (Exit)");
  EXPECT_EQ(program.signed_in_user, "");
  EXPECT_EQ(program.last_signed_in_user, "");
  EXPECT_TRUE(platform.tables.used());
}

TEST_F(PaseditTest, PromptMasksTheTypingAndHoldsUntilAMasterPasswordIsTyped) {
  type({"WRONG", kSnapshotKey, kEnter, kSnapshotKey, kHome, kCtrlY, "varn", kEnter, kHome, kCtrlY,
        "  VARN", kEnter, kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 3u);
  const Screen& prompt = snapshots[0].screen;
  EXPECT_EQ(text(prompt, 11, 2, 4), "┌──");
  EXPECT_EQ(text(prompt, 15, 75, 77), "──┘");
  EXPECT_EQ(text(prompt, 12, 5, 24), "Module: \\VARNPOS\\   ");
  EXPECT_EQ(text(prompt, 14, 5, 32), "Enter Your Password: *****  ");
  EXPECT_EQ(snapshots[0].wait.routine, "PASEDIT");
  EXPECT_EQ(snapshots[0].wait.variable, "THEUSER");
  // A wrong password keeps the cursor in the field with the text as typed.
  EXPECT_EQ(text(snapshots[1].screen, 14, 26, 32), "*****  ");
  EXPECT_EQ(snapshots[1].screen.row(), 14);
  // Through the prompt with blanks before the password; letter case counts.
  EXPECT_EQ(text(snapshots[2].screen, 22, 1, 10), "Esc (Exit)");
  EXPECT_EQ(snapshots[2].signed_in_user, "MASTER");
  EXPECT_EQ(program.signed_in_user, "");
  EXPECT_EQ(program.last_signed_in_user, "MASTER");
}

TEST_F(PaseditTest, BrowserScreen) {
  sign_in();
  type({kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 1u);
  const Screen& s = snapshots[0].screen;
  // Title centred on the upper frame: 32 characters from column 24.
  EXPECT_EQ(text(s, 1, 22, 57), "══[ BROWSE PASSWORDS - \\VARNPOS\\ ]══");
  EXPECT_EQ(s.at(1, 24).attr, kInverse);
  EXPECT_EQ(s.at(1, 23).attr, kBlue);
  EXPECT_EQ(text(s, 1, 0, 0) + text(s, 7, 0, 0) + text(s, 8, 0, 0) + text(s, 23, 79, 79), "╔╚╔╝");
  EXPECT_EQ(text(s, 22, 0, 79),
            "║" + pad("Esc (Exit)   F1 (Help)   F2 (Edit)   Ctrl N (Add)   Ctrl U (Delete)", 78) +
                "║");
  EXPECT_EQ(s.at(22, 78).attr, kInverse1);
  // Captions in green, values in yellow, the password masked.
  EXPECT_EQ(text(s, 2, 5, 21), "Password: ****   ");
  EXPECT_EQ(text(s, 3, 5, 44), "    Name: " + pad("MASTER", 30));
  EXPECT_EQ(text(s, 4, 5, 22), " Program: VARNPOS ");
  EXPECT_EQ(text(s, 5, 5, 34), " Exclude: " + pad("", 20));
  EXPECT_EQ(text(s, 6, 5, 54), " Comment: " + pad("INITIAL STARTUP", 40));
  const std::string date = clock.local().date.text();
  EXPECT_EQ(text(s, 2, 59, 77), "     Date: " + date);
  EXPECT_EQ(text(s, 3, 59, 77), "Last Date: " + date);
  EXPECT_EQ(text(s, 4, 59, 77), "Last Time: 10:30:00");
  EXPECT_EQ(s.at(2, 5).attr, kGreen);
  EXPECT_EQ(s.at(2, 15).attr, kYellow);
  EXPECT_EQ(s.at(3, 44).attr, kYellow);
  // The grid: the table's field names as headings, the three records.
  EXPECT_EQ(text(s, 9, 1, 4), "NAME");
  EXPECT_EQ(text(s, 11, 1, 6), "MASTER");
  EXPECT_EQ(text(s, 12, 1, 9), "DEMO USER");
  EXPECT_EQ(text(s, 13, 1, 9), "DEMO USER");
  EXPECT_EQ(text(s, 14, 1, 9), pad("", 9));
  EXPECT_EQ(text(s, 24, 58, 78), pad("1/3", 21));
  EXPECT_EQ(snapshots[0].wait.routine, "DBEDIT");
}

TEST_F(PaseditTest, PanelFollowsTheGridCursor) {
  sign_in();
  type({kDown, kSnapshotKey, kUp, kSnapshotKey, kCtrlPgDn, kDown, kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 3u);
  const Screen& second = snapshots[0].screen;
  EXPECT_EQ(panel(second, 2).substr(0, 7), "**     ");
  EXPECT_EQ(panel(second, 3).substr(0, 30), pad("DEMO USER", 30));
  EXPECT_EQ(panel(second, 5).substr(0, 20), pad("6,7", 20));
  EXPECT_EQ(panel(second, 6), pad("DEMO USE OF EXCLUDE", 40));
  EXPECT_EQ(text(second, 24, 58, 78), pad("2/3", 21));
  // A shorter name covers the longer one entirely.
  const Screen& first = snapshots[1].screen;
  EXPECT_EQ(panel(first, 3).substr(0, 30), pad("MASTER", 30));
  EXPECT_EQ(panel(first, 2).substr(0, 7), "****   ");
  EXPECT_EQ(text(snapshots[2].screen, 24, 58, 78), pad("3/3", 21));
}

TEST_F(PaseditTest, F1RunsTheContextHelpAndTheBrowserGoesOn) {
  std::vector<WaitState> helps;
  program.context_help = [&](const WaitState& w) { helps.push_back(w); };
  sign_in();
  type({kDown, kF1, kSnapshotKey, kEscape});
  run();
  ASSERT_EQ(helps.size(), 1u);
  // The help is handed the wait state F1 was pressed in. Its routine name tells the places apart:
  // DBEDIT for the browser, PASFUNCT for the form, PASEDIT for the prompt.
  EXPECT_EQ(helps[0].routine, "DBEDIT");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 2u);
  // The key is still bound after the editor has returned. The next test shows the other side: with
  // no context help set, F1 is not bound at all.
  EXPECT_TRUE(platform.keyboard.bound(kF1));
}

TEST_F(PaseditTest, WithoutAContextHelpF1DoesNothing) {
  sign_in();
  type({kF1, kSnapshotKey, kEscape});
  run();
  EXPECT_FALSE(platform.keyboard.bound(kF1));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(text(snapshots[0].screen, 3, 15, 20), "MASTER");
}

TEST_F(PaseditTest, AddWritesANewLastRecordWithTheTimeTheFormOpened) {
  clock.set_local({Date::from_ymd(2027, 1, 31), 23, 59, 58});
  sign_in();
  type({kCtrlN, kSnapshotKey});
  pause(std::chrono::seconds(5));
  type({"NEWPW", kEnter, "NEW USER", kCtrlW, kSnapshotKey, kEscape});
  run();

  ASSERT_EQ(snapshots.size(), 2u);
  const Screen& form = snapshots[0].screen;
  EXPECT_EQ(text(form, 1, 3, 16), "[ Add Record ]");
  EXPECT_EQ(form.at(1, 3).attr, 0x8C);  // RBLINK: blinking bright red
  EXPECT_EQ(text(form, 2, 70, 77), "01/31/27");
  EXPECT_EQ(text(form, 4, 70, 77), "23:59:58");
  EXPECT_EQ(snapshots[0].wait.routine, "PASFUNCT");
  EXPECT_EQ(snapshots[0].wait.variable, "ARRTEMP1");

  const Screen& after = snapshots[1].screen;
  EXPECT_EQ(text(after, 1, 2, 20), repeat("═", 19));
  EXPECT_EQ(after.at(1, 3).attr, kBlue);
  EXPECT_EQ(panel(after, 3).substr(0, 30), pad("NEW USER", 30));
  EXPECT_EQ(text(after, 24, 58, 78), pad("4/4", 21));
  EXPECT_TRUE(grid_shows(after, "NEW USER"));

  const auto records = pos_records();
  ASSERT_EQ(records.size(), 4u);
  const PasswordRecord& r = records[3];
  EXPECT_EQ(r.name(), pad("NEW USER", 30));
  EXPECT_EQ(r.password(), stored("NEWPW"));
  EXPECT_EQ(r.date(), "20270131");
  EXPECT_EQ(r.last_date(), "20270131");
  EXPECT_EQ(r.last_time(), "23:59:58");
  EXPECT_EQ(r.program() + r.exclude() + r.comment(), pad("", 68));
  const std::string lines = read_with_python_dbf(pos_table());
  EXPECT_NE(lines.find(" |NEW USER|" + hex_of(IN_CRYPT("NEWPW")) + "|2027-01-31|2027-01-31|23:59:58|||\n"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find("size 811\n"), std::string::npos) << lines;
}

TEST_F(PaseditTest, AddAbandonedWithEscapeAppendsNothing) {
  const std::string before = read_bytes(pos_table());
  sign_in();
  type({kDown, kCtrlN, "ABC", kEnter, "SOMEONE", kEscape, kSnapshotKey, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 2u);
  EXPECT_EQ(panel(snapshots[0].screen, 3).substr(0, 30), pad("DEMO USER", 30));
  EXPECT_EQ(text(snapshots[0].screen, 1, 3, 19), "═════════════════");
  EXPECT_EQ(text(snapshots[0].screen, 14, 1, 9), pad("", 9));
}

TEST_F(PaseditTest, AFormWithoutANameAddsNothing) {
  const std::string before = read_bytes(pos_table());
  sign_in();
  // Ctrl W saves from whatever field the cursor is in, so the form can be ended here with the name
  // never visited. The password typed is then dropped along with the form.
  type({kCtrlN, "PW", kCtrlW, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
}

TEST(RecordFormChecks, ProgramFieldIsBlankOrAModuleName) {
  const struct {
    const char* value;
    bool valid;
  } cases[] = {
      {"        ", true}, {"VARNPOS ", true}, {"VARNINV ", true}, {" VARNGL ", true},
      {"VARN    ", false}, {"POS     ", false}, {"INVENT  ", false}, {" VARN   ", false},
      {"XVARNX  ", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(program_field_valid(c.value), c.valid);
  }
}

// Blanks at the end do not count towards a password's length, and an empty result means it is
// accepted. Which last character is refused depends on the length: the quote is refused as the 7th
// character but accepted as the 4th, in ABC'. The optional second argument is the width of the
// table's password field; with 5, SECRET is too long and SECRE just fits.
TEST(RecordFormChecks, PasswordsThatCouldNeverBeMatchedAreRefusedWithTheReason) {
  EXPECT_EQ(password_refusal("!ABC   "), "This password could never be matched: it may not begin with !");
  EXPECT_EQ(password_refusal("ABCDEF'"),
            "This password could never be matched: with 7 characters it may not end with '");
  EXPECT_EQ(password_refusal("AB#    "),
            "This password could never be matched: with 3 characters it may not end with #");
  EXPECT_EQ(password_refusal("ABC'   "), "");
  EXPECT_EQ(password_refusal("SECRET "), "");
  EXPECT_EQ(password_refusal("       "), "");
  EXPECT_EQ(password_refusal("SECRET ", 5),
            "This password could never be matched: the password file keeps only 5 characters");
  EXPECT_EQ(password_refusal("SECRE  ", 5), "");
}

TEST_F(PaseditTest, ProgramFieldRefusesAndUpperCasesInTheForm) {
  sign_in();
  type({kCtrlN, "PW", kEnter, "SOMEONE", kEnter, "pos", kEnter, kSnapshotKey, kHome, kCtrlY,
        "varnpos", kEnter, kSnapshotKey, kCtrlW, kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0].screen.row(), 4);  // still in the program field
  EXPECT_EQ(text(snapshots[0].screen, 4, 15, 22), "POS     ");
  EXPECT_EQ(snapshots[1].screen.row(), 5);  // on to the exclude list
  const auto records = pos_records();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].program(), "VARNPOS ");
}

TEST_F(PaseditTest, AnUnmatchablePasswordKeepsTheCursorAndSaysWhy) {
  sign_in();
  type({kCtrlN, "!AB", kEnter, kSnapshotKey, kHome, kCtrlY, "AB", kEnter, kSnapshotKey, kEscape,
        kEscape});
  run();
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(text(snapshots[0].screen, 24, 0, 79),
            pad("This password could never be matched: it may not begin with !", 80));
  EXPECT_EQ(snapshots[0].screen.row(), 2);
  // Left once it is taken: row 24 as it was, the cursor in the name.
  EXPECT_EQ(text(snapshots[1].screen, 24, 0, 27), pad("", 28));
  EXPECT_EQ(text(snapshots[1].screen, 24, 58, 78), pad("1/3", 21));
  EXPECT_EQ(snapshots[1].screen.row(), 3);
  EXPECT_EQ(pos_records().size(), 3u);
}

TEST_F(PaseditTest, EditKeepsMasterNamesAndTheDates) {
  add_user("MASTERS", "SECOND");
  const auto before = pos_records();
  clock.advance(std::chrono::hours(24 * 40));
  sign_in();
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
  EXPECT_EQ(text(snapshots[0].screen, 1, 3, 17), "[ Edit Record ]");
  EXPECT_EQ(text(snapshots[0].screen, 2, 15, 21), "****** ");  // SECOND, masked

  const auto after = pos_records();
  ASSERT_EQ(after.size(), 4u);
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
  EXPECT_TRUE(F_GETPAS(program, "NEWMAST"));
  EXPECT_FALSE(F_GETPAS(program, "VARN"));
  EXPECT_TRUE(F_GETPAS(program, "DU"));
  EXPECT_EQ(platform.tables.recno(), 2u);
}

TEST_F(PaseditTest, CtrlUMarksAndUnmarksAndAMarkedMasterStillLetsIn) {
  sign_in();
  type({kCtrlU, kSnapshotKey, kEscape});
  run();
  EXPECT_TRUE(pos_records()[0].deleted());
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(text(snapshots[0].screen, 24, 28, 36), "<DELETED>");
  EXPECT_EQ(text(snapshots[0].screen, 11, 1, 6), "MASTER");  // marked records stay in the grid

  sign_in();
  type({kCtrlU, kSnapshotKey, kEscape});
  run();
  EXPECT_FALSE(pos_records()[0].deleted());
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(text(snapshots[1].screen, 24, 28, 36), "         ");
}

TEST_F(PaseditTest, OtherKeysDoNothing) {
  const std::string before = read_bytes(pos_table());
  sign_in();
  type({kEnter, "x", kF5, kSnapshotKey, kEscape});
  run();
  EXPECT_EQ(read_bytes(pos_table()), before);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 1u);
  EXPECT_EQ(text(snapshots[0].screen, 3, 15, 20), "MASTER");
}

TEST_F(PaseditTest, TableWithOtherFieldsIsBrowsedByItsOwnFieldNames) {
  db::WorkAreas& t = platform.tables;
  t.close();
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
  EXPECT_EQ(text(snapshots[0].screen, 9, 1, 6), "USERID");
  EXPECT_EQ(text(snapshots[0].screen, 3, 15, 20), "MASTER");
}

// A password table made by another tool, its fields at other widths, open
// in area 1 with the master record MASTER/VARN.
class OtherWidthsTest : public PaseditTest {
 protected:
  // Fields not named in widths keep their usual length. The table SetUp opened is closed first,
  // and the new one starts with no records, so MASTER becomes record 1 and users added by a test
  // begin at 2.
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
  // Moves the table to recno and leaves it there, so it belongs after the run. The value comes
  // back with the blanks that fill the field, and it must be a string.
  std::string field(uint32_t recno, const char* name) {
    platform.tables.go_to(recno);
    return std::get<std::string>(platform.tables.get(name));
  }
};

TEST_F(OtherWidthsTest, AnEditWritesBackOnlyTheFieldsTheUserChanged) {
  open_table({{"NAME", 40}, {"PROGRAM", 12}, {"EXCLUDE", 30}, {"COMMENT", 60}});
  // The four values run past the usual widths of 30, 8, 20 and 40. An edit that wrote them back
  // cut to those widths would lose their ends, and the comparisons after the run would show it.
  const std::string name = pad("A USER WHOSE NAME RUNS PAST THIRTY CHARS", 40);
  const std::string module = pad("VARNPOS-WIDE", 12);
  const std::string exclude = pad("1,2,3,4,5,6,7,8,9,10,11,12,13", 30);
  const std::string comment = pad(std::string(45, 'c') + " and more", 60);
  add_user(name, "PW");
  set_fields(2, {{"PROGRAM", module}, {"EXCLUDE", exclude}, {"COMMENT", comment}});
  // set_fields has left the table on record 2; this puts it back on the master record, from which
  // the scripted Down reaches record 2.
  platform.tables.go_top();
  sign_in();
  // The first edit saves a form in which nothing was touched. The second passes password, name,
  // program and exclude list with four Enters and replaces the comment, which is then the one
  // field that may differ.
  type({kDown, kF2, kCtrlW,
        // Then only the comment changed.
        kF2, kEnter, kEnter, kEnter, kEnter, kHome, kCtrlY, "NEW", kCtrlW, kEscape});
  run();
  EXPECT_EQ(field(2, "NAME"), name);
  EXPECT_EQ(field(2, "PROGRAM"), module);
  EXPECT_EQ(field(2, "EXCLUDE"), exclude);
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
  EXPECT_EQ(text(snapshots[0].screen, 24, 0, 79),
            pad("This password could never be matched: the password file keeps only 5 characters", 80));
  EXPECT_EQ(snapshots[0].screen.row(), 2);
  ASSERT_EQ(platform.tables.reccount(), 2u);
  EXPECT_EQ(field(2, "PASSWORD"), IN_CRYPT("SECRE"));
  EXPECT_EQ(field(2, "NAME"), pad("SOMEONE", 30));
}

TEST_F(PaseditTest, AnAddRefusedByAnotherStationWritesNothingAndSaysSo) {
  const std::string before = read_bytes(pos_table());
  // Another station holds the lock of the record an append would make.
  const int fd = ::open(pos_table().c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(db::try_lock(fd, db::record_lock_offset(4), 1, db::LockMode::exclusive).is_ok());
  sign_in();
  type({kDown, kCtrlN, "PW", kEnter, "SOMEONE", kCtrlW, "x", kSnapshotKey, kEscape});
  run();
  ::close(fd);
  EXPECT_EQ(read_bytes(pos_table()), before);
  ASSERT_FALSE(tones.row24.empty());
  EXPECT_EQ(tones_heard().back(), (Tone{52, 2}));
  EXPECT_EQ(tones.row24.back(),
            pad("Password file locked by another station...  Record not added", 80));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].recno, 2u);
  EXPECT_EQ(text(snapshots[0].screen, 24, 0, 9), pad("", 10));
  EXPECT_EQ(text(snapshots[0].screen, 24, 58, 78), pad("2/3", 21));
}

}  // namespace
}  // namespace varn::testing
