#include "widgets/memo_editor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <tuple>

#include "widgets/input_fixture.h"
#include "support/test_bytes.h"

namespace varn::testing {
namespace {

using ::testing::ElementsAre;

class MemoEditorTest : public InputTest {
 protected:
  // A window of rows 2-5, columns 1-10: line length 9.
  std::string edit(const std::string& text, std::initializer_list<Keys> keys) {
    type(keys);
    MemoEdit e;
    e.text = text;
    e.rect = {2, 1, 5, 10};
    e.changed = &changed;
    if (record_calls)
      e.user_function = [this](int mode, int line, int column) {
        calls.emplace_back(mode, line, column);
        return answer ? answer(mode) : MemoAnswer::default_action;
      };
    return memoedit(screen, keyboard, e);
  }
  // The window's rows, whole.
  Rows window() const { return text_rows(screen, 2, 5); }

  bool changed = true;
  bool record_calls = false;
  std::function<int(int mode)> answer;
  std::vector<std::tuple<int, int, int>> calls;
};

TEST_F(MemoEditorTest, TypedLinesComeBackWithTheirBreaksOnCtrlW) {
  EXPECT_EQ(edit("", {"ab", key::kEnter, "cd", key::kCtrlW}), "ab\r\ncd");
  EXPECT_TRUE(changed);
  EXPECT_EQ(window(), Rows({pad(" ab", 80), pad(" cd", 80), pad("", 80), pad("", 80)}));
}

TEST_F(MemoEditorTest, EscGivesTheTextBackUnchanged) {
  EXPECT_EQ(edit("keep\r\nthis", {"xyz", key::kEnter, key::kCtrlY, key::kEscape}), "keep\r\nthis");
}

TEST_F(MemoEditorTest, CtrlWWithoutChangesGivesTheStoredBytesBack) {
  const std::string stored = "one\x8D\ntwo\tthree";
  EXPECT_EQ(edit(stored, {key::kDown, key::kRight, key::kCtrlW}), stored);
  EXPECT_FALSE(changed);
}

TEST_F(MemoEditorTest, WrapsWordsAtTheLineLengthWithoutStoringTheWrap) {
  EXPECT_EQ(edit("", {"hello world again", key::kCtrlW}), "hello world again");
  EXPECT_EQ(window(), Rows({pad(" hello", 80), pad(" world", 80), pad(" again", 80), pad("", 80)}));
  // A word longer than the line is cut at the line length.
  EXPECT_EQ(edit("", {"abcdefghijkl", key::kCtrlW}), "abcdefghijkl");
  EXPECT_EQ(window(), Rows({pad(" abcdefghi", 80), pad(" jkl", 80), pad("", 80), pad("", 80)}));
}

TEST_F(MemoEditorTest, SoftBreaksAreWrapPointsAndTabsShowAsBlanks) {
  EXPECT_EQ(edit("alpha\x8D\nbeta", {key::kCtrlPgDn, "!", key::kCtrlW}), "alpha beta!");
  EXPECT_EQ(edit("a\tb", {key::kCtrlPgDn, "c", key::kCtrlW}), "a   bc");
  // Tab inserts blanks to the next stop of 4.
  EXPECT_EQ(edit("", {"ab", key::kTab, "c", key::kCtrlW}), "ab  c");
}

TEST_F(MemoEditorTest, EditingKeys) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<Keys> keys;
    std::string result;
  } cases[] = {
      {"Ins switches to overwrite and back", "abc", {key::kIns, "X", key::kIns, "Y"}, "XYbc"},
      {"Backspace at a line's start joins it to the one above", "ab\r\ncd", {key::kDown, key::kBackspace}, "abcd"},
      {"Del at a line's end joins the next", "ab\r\ncd", {key::kEnd, key::kDel}, "abcd"},
      {"Ctrl Y deletes the line", "one\r\ntwo\r\nthree", {key::kDown, key::kCtrlY}, "one\r\nthree"},
      {"Ctrl Y on a wrapped line deletes only what it shows", "hello world", {key::kCtrlY}, "world"},
      {"Enter splits the line at the cursor", "abcd", {key::kRight, key::kRight, key::kEnter}, "ab\r\ncd"},
      {"Home and End", "abc", {key::kEnd, "1", key::kHome, "2"}, "2abc1"},
      {"Ctrl Right and Ctrl Left move by words", "one two", {key::kCtrlRight, "X", key::kCtrlLeft, key::kCtrlLeft, "Y"}, "Yone Xtwo"},
      {"Up and Down keep the column", "abcd\r\nx\r\nefgh", {key::kEnd, key::kDown, key::kDown, "!"}, "abcd\r\nx\r\nefgh!"},
      {"Ctrl PgUp and Ctrl PgDn reach the ends", "a\r\nb\r\nc", {key::kCtrlPgDn, "2", key::kCtrlPgUp, "1"}, "1a\r\nb\r\nc2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Keys& k : c.keys) type({k});
    EXPECT_EQ(edit(c.text, {key::kCtrlW}), c.result);
  }
}

TEST_F(MemoEditorTest, PgDnScrollsTheWindowAndCtrlHomeGoesToItsTop) {
  EXPECT_EQ(edit("1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7", {key::kPgDn, key::kCtrlHome, "x", key::kCtrlW}),
            "1\r\n2\r\n3\r\nx4\r\n5\r\n6\r\n7");
  // The window stops at the last window's worth of lines.
  EXPECT_EQ(window(), Rows({pad(" x4", 80), pad(" 5", 80), pad(" 6", 80), pad(" 7", 80)}));
}

TEST_F(MemoEditorTest, UserFunctionAtStartWhenIdleAndBeforeKeysItDoesNotHandle) {
  record_calls = true;
  EXPECT_EQ(edit("", {"a", key::kIns, key::kCtrlW}), "a");
  // Start (3) at line 1 column 0; idle (0) after "a"; Ins before acting on
  // it with the text altered (2); idle does not follow Ins; Ctrl W (2).
  EXPECT_THAT(calls, ElementsAre(std::make_tuple(3, 1, 0), std::make_tuple(0, 1, 1),
                                 std::make_tuple(2, 1, 1), std::make_tuple(2, 1, 1)));
}

TEST_F(MemoEditorTest, UserFunctionCountsShownLinesFromOneAndColumnsFromZero) {
  record_calls = true;
  edit("", {"hello world", key::kEscape});
  // After the wrap the cursor stands on the second shown line, column 5.
  EXPECT_EQ(calls.back(), std::make_tuple(2, 2, 5));
}

TEST_F(MemoEditorTest, UserFunctionAnswersIgnoreOrReplaceAKey) {
  record_calls = true;
  int escapes = 0;
  // The first Esc is ignored (32); the second acts as Ctrl W (23).
  answer = [&escapes](int mode) -> int {
    if (mode == MemoMode::start || mode == MemoMode::idle) return MemoAnswer::default_action;
    return ++escapes == 1 ? MemoAnswer::ignore_key : key::kCtrlW;
  };
  EXPECT_EQ(edit("", {"ab", key::kEscape, key::kEscape}), "ab");
  EXPECT_EQ(escapes, 2);
}

TEST_F(MemoEditorTest, HotKeysRunUnderTheWaitStateMemoedit) {
  EXPECT_EQ(edit("x", {kSnapshotKey, key::kEscape}), "x");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(snapshots[0].wait.routine, "MEMOEDIT");
  EXPECT_EQ(snapshots[0].wait.variable, "");
  EXPECT_EQ(row_text(snapshots[0].screen, 2), pad(" x", 80));
}

}  // namespace
}  // namespace varn::testing
