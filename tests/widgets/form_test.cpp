#include "widgets/form.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "support/test_bytes.h"

namespace varn {
namespace {

using testing::InputTest;
using testing::Keys;
using testing::pad;
using testing::Snapshot;

class FormTest : public InputTest {
 protected:
  FormField field(int row, int col, std::string& value, std::string picture = "") {
    FormField f;
    f.row = row;
    f.col = col;
    f.value = &value;
    f.picture = std::move(picture);
    return f;
  }
  int read(std::vector<FormField>& fields) {
    return read_form(screen, keyboard, fields, "TESTFORM", status_indicators);
  }

  // Whether the form shows its status indicators (the setting's default).
  bool status_indicators = true;
};

TEST_F(FormTest, EditingKeysOnOneField) {
  struct Case {
    const char* what;
    const char* initial;
    std::vector<Keys> keys;
    const char* expected;
  };
  const Case cases[] = {
      {"overwrite by default", "hello", {"XY"}, "XYllo"},
      {"Ins inserts, the last character falls off", "hello", {key::kIns, "XY"}, "XYhel"},
      {"Ins twice is overwrite again", "hello", {key::kIns, key::kIns, "X"}, "Xello"},
      {"Del closes up", "hello", {key::kRight, key::kRight, key::kDel}, "helo "},
      {"Backspace deletes to the left", "hello", {key::kRight, key::kBackspace}, "ello "},
      {"Backspace at the start does nothing", "hello", {key::kBackspace}, "hello"},
      {"Ctrl Y clears to the end", "hello", {key::kRight, key::kCtrlY}, "h    "},
      {"Home after moving", "hello", {key::kRight, key::kRight, key::kHome, "J"}, "Jello"},
      {"Left stops at the start", "hello", {key::kLeft, key::kLeft, "J"}, "Jello"},
      {"Right stops at the last column", "abc",
       {key::kRight, key::kRight, key::kRight, key::kRight, key::kLeft, "Z"}, "aZc"},
      {"End goes after the last typed character", "ab   ", {key::kEnd, "c"}, "abc  "},
      {"End on a full field stays on the last column", "abc", {key::kEnd, key::kLeft, "Z"}, "aZc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string value = c.initial;
    std::vector<FormField> fields{field(5, 10, value)};
    for (const Keys& k : c.keys) type({k});
    type({key::kEnter});
    EXPECT_EQ(read(fields), key::kEnter);
    EXPECT_EQ(value, c.expected);
  }
}

TEST_F(FormTest, PicturesTurnLettersIntoCapitals) {
  struct Case {
    const char* picture;
    const char* typed;
    const char* expected;
  };
  const Case cases[] = {
      {"!!!!!!!!", "varnpos1", "VARNPOS1"},
      {"!!!", "abcde", "ABCde"},  // positions past the template take letters as typed
      {"@!", "ab1c", "AB1C"},
      {"@S3", "abcd", "abcd"},
      {"", "aBc", "aBc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    std::string value(std::string(c.expected).size() + 1, ' ');
    std::vector<FormField> fields{field(5, 10, value, c.picture)};
    type({c.typed, key::kEnter});
    read(fields);
    EXPECT_EQ(value, std::string(c.expected) + " ");
  }
}

TEST_F(FormTest, ActiveFieldIsEnhancedOthersUnselectedCursorAtTheEditingPosition) {
  std::string a = "one  ", b = "two  ";
  std::vector<FormField> fields{field(3, 4, a), field(4, 4, b)};
  fields[1].variable = "SECOND";
  screen.set_cursor_visible(false);
  type({key::kEnter, key::kRight, key::kRight, kSnapshotKey, key::kEnter});
  const int line = __LINE__ + 1;  // the call below
  read_form(screen, keyboard, fields, "PASFUNCT", status_indicators);

  ASSERT_EQ(snapshots.size(), 1u);
  const Snapshot& s = snapshots[0];
  EXPECT_EQ(s.wait.routine, "PASFUNCT");
  EXPECT_EQ(s.wait.variable, "SECOND");
  EXPECT_EQ(s.wait.line, line);
  EXPECT_EQ(attr_hex(s.screen, 3), hex(standard(), 4) + hex(unselected(), 5) + hex(standard(), 71));
  EXPECT_EQ(attr_hex(s.screen, 4), hex(standard(), 4) + hex(enhanced(), 5) + hex(standard(), 71));
  EXPECT_TRUE(s.screen.cursor_visible());
  EXPECT_EQ(s.screen.row(), 4);
  EXPECT_EQ(s.screen.col(), 6);

  // After the form every field shows as one not being edited, and the
  // cursor is as the caller left it.
  EXPECT_EQ(attr_hex(screen, 3), hex(standard(), 4) + hex(unselected(), 5) + hex(standard(), 71));
  EXPECT_EQ(attr_hex(screen, 4), hex(standard(), 4) + hex(unselected(), 5) + hex(standard(), 71));
  EXPECT_EQ(row_text(screen, 4), pad("    two", 80));
  EXPECT_FALSE(screen.cursor_visible());
}

TEST_F(FormTest, ScrollingWindowFollowsTheCursor) {
  // A 60-column value in a 32-column window, as the directory entry has it.
  std::string value(60, ' ');
  std::vector<FormField> fields{field(15, 37, value, "@S32")};
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMN";
  screen.say(15, 69, "|");
  type({typed.c_str(), kSnapshotKey, key::kHome, kSnapshotKey, key::kEnter});
  read(fields);

  ASSERT_EQ(snapshots.size(), 2u);
  // 40 typed: the window shows characters 9..40 and the cursor stands on
  // its last column, where the 41st goes.
  EXPECT_EQ(row_text(snapshots[0].screen, 15),
            pad("                                     JKLMNOPQRSTUVWXYZABCDEFGHIJKLMN |", 80));
  EXPECT_EQ(snapshots[0].screen.col(), 37 + 31);
  // Home brings the window back to the start; the window never draws past
  // its 32 columns.
  EXPECT_EQ(row_text(snapshots[1].screen, 15),
            pad("                                     ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF|", 80));
  EXPECT_EQ(snapshots[1].screen.col(), 37);
  EXPECT_EQ(row_text(screen, 15),
            pad("                                     ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEF|", 80));
  EXPECT_EQ(value, typed + std::string(20, ' '));
}

TEST_F(FormTest, FailingCheckKeepsTheCursorInTheField) {
  std::string dir = "          ";
  std::string next = "   ";
  int checks = 0;
  std::vector<FormField> fields{field(15, 37, dir), field(16, 37, next)};
  fields[0].check = [&](const std::string& v) {
    ++checks;
    size_t end = v.find_last_not_of(' ');
    return end == std::string::npos || v[end] == '\\';
  };
  // "ab" is refused by Enter, Down and PgDn alike; the cursor stays where it
  // was, and the text is kept for correcting.
  type({"ab", key::kEnter, key::kDown, key::kPgDn, kSnapshotKey, "\\", key::kEnter, "x",
        key::kEnter});
  EXPECT_EQ(read(fields), key::kEnter);
  EXPECT_EQ(checks, 4);
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].screen.row(), 15);
  EXPECT_EQ(snapshots[0].screen.col(), 39);
  EXPECT_EQ(row_text(snapshots[0].screen, 15), pad("                                     ab", 80));
  EXPECT_EQ(dir, "ab\\       ");
  EXPECT_EQ(next, "x  ");
}

TEST_F(FormTest, EscapeLeavesAtOnceWithoutTheCheck) {
  std::string first = "abc", second = "def";
  int checks = 0;
  std::vector<FormField> fields{field(2, 2, first), field(3, 2, second)};
  for (FormField& f : fields) f.check = [&](const std::string&) { return ++checks, true; };
  type({"X", key::kEnter, "Y", key::kEscape});
  EXPECT_EQ(read(fields), key::kEscape);
  EXPECT_EQ(keyboard.last_key(), key::kEscape);
  EXPECT_EQ(checks, 1);  // only for leaving the first field
  EXPECT_EQ(first, "Xbc");
  EXPECT_EQ(second, "def");  // the field being edited keeps the value it had
  EXPECT_EQ(row_text(screen, 3), pad("  def", 80));
  EXPECT_EQ(attr_hex(screen, 3), hex(standard(), 2) + hex(unselected(), 3) + hex(standard(), 75));
}

TEST_F(FormTest, MaskedFieldShowsAMaskPerTypedCharacter) {
  std::string password(7, ' ');
  std::vector<FormField> fields{field(14, 26, password)};
  fields[0].masked = true;
  fields[0].mask = '*';
  // A blank between typed characters counts; blanks after the last do not.
  type({"a b", kSnapshotKey, key::kEnter});
  read(fields);
  EXPECT_EQ(password, "a b    ");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(row_text(snapshots[0].screen, 14), pad("                          ***", 80));
  EXPECT_EQ(attr_hex(snapshots[0].screen, 14),
            hex(standard(), 26) + hex(enhanced(), 7) + hex(standard(), 47));
  EXPECT_EQ(row_text(screen, 14), pad("                          ***", 80));

  std::string shown = "xyz    ";
  FormField f = field(2, 15, shown);
  f.masked = true;
  f.mask = '#';
  show_field(screen, f);
  EXPECT_EQ(row_text(screen, 2), pad("               ###", 80));
  EXPECT_EQ(attr_hex(screen, 2), hex(standard(), 15) + hex(unselected(), 7) + hex(standard(), 58));
}

TEST_F(FormTest, TypingPastTheEndMovesOnAndPastTheLastFieldEndsTheForm) {
  std::string a = "   ", b = "  ";
  int checks = 0;
  std::vector<FormField> fields{field(1, 1, a), field(2, 1, b)};
  fields[0].check = [&](const std::string&) { return ++checks, true; };
  type({"abcde"});
  EXPECT_EQ(read(fields), 'e');
  EXPECT_EQ(a, "abc");
  EXPECT_EQ(b, "de");
  EXPECT_EQ(checks, 1);
}

TEST_F(FormTest, TypingPastTheEndIntoAFailingCheckOverwritesTheLastColumn) {
  std::string a = "   ";
  std::vector<FormField> fields{field(1, 1, a)};
  fields[0].check = [](const std::string& v) { return v == "abz"; };
  type({"abcxz"});
  EXPECT_EQ(read(fields), 'z');
  EXPECT_EQ(a, "abz");
}

TEST_F(FormTest, MovingBetweenFields) {
  std::string a = "a ", b = "b ", c = "c ";
  std::vector<std::string> left;
  std::vector<FormField> fields{field(1, 1, a), field(2, 1, b), field(3, 1, c)};
  for (FormField& f : fields) f.check = [&](const std::string& v) { return left.push_back(v), true; };
  // Up from the first field and Down from the last stay put; Up and Down
  // elsewhere leave through the check; PgUp ends the form.
  type({key::kUp, key::kDown, "B", key::kDown, key::kDown, "C", key::kUp, key::kUp, "A",
        key::kPgUp});
  EXPECT_EQ(read(fields), key::kPgUp);
  EXPECT_EQ((std::vector<std::string>{"a ", "B ", "C ", "B ", "A "}), left);
  EXPECT_EQ(a + b + c, "A B C ");
  for (int end_key : {key::kPgDn, key::kCtrlW, key::kEnter}) {
    SCOPED_TRACE(end_key);
    std::string only = "x ";
    std::vector<FormField> one{field(1, 1, only)};
    type({end_key});
    EXPECT_EQ(read(one), end_key);
  }
}

TEST_F(FormTest, InsertIndicatorFollowsTheStatusIndicatorsSetting) {
  for (bool indicators : {true, false}) {
    SCOPED_TRACE(indicators);
    status_indicators = indicators;
    screen.say(0, 60, "...");
    snapshots.clear();
    std::string v = "     ";
    std::vector<FormField> fields{field(5, 5, v)};
    type({key::kIns, kSnapshotKey, key::kEnter});
    read(fields);
    ASSERT_EQ(snapshots.size(), 1u);
    EXPECT_EQ(row_text(snapshots[0].screen, 0),
              pad(indicators ? "                                                            Ins"
                             : "                                                            ...",
                  80));
    EXPECT_EQ(
        row_text(screen, 0),
        pad(indicators ? "" : "                                                            ...",
            80));
  }
}

}  // namespace
}  // namespace varn
