/*
 * Runs menu_to against typed keys and checks the number it returns, counted from 1, with 0 for
 * Escape. The fixture supplies the screen and the keyboard, and keys are queued before the call
 * because the menu does not return until one of them ends it. A kSnapshotKey in the queue keeps
 * the screen and wait state of that moment, to be checked once the menu has returned.
 */
#include "widgets/prompt_menu.h"

#include <gtest/gtest.h>

#include "input_fixture.h"
#include "support/test_bytes.h"

namespace varn {
namespace {

using testing::InputTest;
using testing::Keys;
using testing::pad;
using testing::Snapshot;

class PromptMenuTest : public InputTest {
 protected:
  // The install question's "(Y/N)".
  const std::vector<Prompt> yes_no{{15, 16, "Y"}, {15, 18, "N"}};
  int ask() { return menu_to(screen, keyboard, yes_no, 1, "VARNPAS", "X"); }
};

TEST_F(PromptMenuTest, Answers) {
  struct Case {
    const char* what;
    std::vector<Keys> keys;
    int expected;
  };
  const Case cases[] = {
      {"Y typed", {"Y"}, 1},
      {"y typed", {"y"}, 1},
      {"n typed", {"n"}, 2},
      {"Enter on the first", {key::kEnter}, 1},
      {"Right, Enter", {key::kRight, key::kEnter}, 2},
      {"Down, Enter", {key::kDown, key::kEnter}, 2},
      {"no wrap past the last", {key::kRight, key::kRight, key::kEnter}, 2},
      {"no wrap before the first", {key::kUp, key::kEnter}, 1},
      {"Left goes back", {key::kRight, key::kLeft, key::kEnter}, 1},
      {"End and Home", {key::kEnd, key::kEnter}, 2},
      {"Home", {key::kEnd, key::kHome, key::kEnter}, 1},
      {"other letters do nothing", {"x", "1", key::kEnter}, 1},
      {"Escape", {key::kRight, key::kEscape}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Keys& k : c.keys) type({k});
    EXPECT_EQ(ask(), c.expected);
  }
}

TEST_F(PromptMenuTest, HighlightCursorAndWaitState) {
  screen.set_cursor_visible(true);
  type({kSnapshotKey, key::kRight, kSnapshotKey, key::kEnter});
  // The menu reports the line it was called from, so this must stay directly above the call.
  const int line = __LINE__ + 1;  // the call below
  menu_to(screen, keyboard, yes_no, 1, "VARNPAS", "X");
  ASSERT_EQ(snapshots.size(), 2u);
  const Snapshot& first = snapshots[0];
  EXPECT_EQ(row_text(first.screen, 15), pad("                Y N", 80));
  // Y stands at column 16: 16 plain cells, one highlighted, then 63 more make up the 80.
  EXPECT_EQ(attr_hex(first.screen, 15),
            hex(standard(), 16) + hex(enhanced(), 1) + hex(standard(), 63));
  EXPECT_FALSE(first.screen.cursor_visible());
  EXPECT_EQ(first.wait.routine, "VARNPAS");
  EXPECT_EQ(first.wait.variable, "X");
  EXPECT_EQ(first.wait.line, line);
  // After Right the highlight is on N at column 18, and Y is plain again.
  EXPECT_EQ(attr_hex(snapshots[1].screen, 15),
            hex(standard(), 18) + hex(enhanced(), 1) + hex(standard(), 61));
  EXPECT_TRUE(screen.cursor_visible());
}

TEST_F(PromptMenuTest, FirstMatchingPromptIsChosenAndInitialIsKept) {
  std::vector<Prompt> prompts{{1, 1, "Save"}, {1, 7, "Quit"}, {1, 13, "Skip"}};
  type({"s"});
  // The menu starts on Skip, yet "s" gives 1: letters are matched from the first prompt, not from
  // the highlighted one.
  EXPECT_EQ(menu_to(screen, keyboard, prompts, 3, "R", ""), 1);
  type({key::kEnter});
  EXPECT_EQ(menu_to(screen, keyboard, prompts, 3, "R", ""), 3);
  type({key::kEnter});
  EXPECT_EQ(menu_to(screen, keyboard, prompts, 9, "R", ""), 3);  // past the last: the last
}

}  // namespace
}  // namespace varn
