/*
 * Exercises the 80 by 25 character screen purely in memory: the tests draw on a new Screen and
 * read it back as row text, attribute dumps or raw cells. Program text goes in as code page 437
 * bytes and row_text gives it back as UTF-8, which is why expected rows hold real line-drawing
 * glyphs. Positioned writes and frames clip at the edges, while console output wraps and scrolls,
 * so the two have separate tests. The change counter and the observer are checked apart from each
 * other, since a repeated write must notify again without counting as a change.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/screen/cp437.h"
#include "platform/screen/screen_text.h"
#include "support/headless_session.h"
#include "support/test_bytes.h"

namespace varn {
namespace {

using testing::attr_cells;
using testing::pad;

// Text of UTF-8 literals as the code page 437 bytes the program writes.
std::string cp(std::string_view utf8) { return cp437_from_utf8(utf8); }

TEST(Screen, StartsBlankLightGreyOnBlack) {
  Screen s;
  EXPECT_EQ(row_text(s, 0), std::string(80, ' '));
  EXPECT_EQ(attr_hex(s, 24), attr_cells(0x07, 80));
  EXPECT_EQ(s.row(), 0);
  EXPECT_EQ(s.col(), 0);
}

TEST(Screen, SayWritesInTheCurrentColourAndMovesTheCursor) {
  Screen s;
  // The first entry is the standard colour, the second the enhanced and the fifth the unselected
  // one. With the background in the high four bits, W+/B is 0x1F, GR+/R is 0x4E and B/W is 0x71.
  s.set_colour("W+/B,GR+/R,,,B/W");
  s.say(3, 10, "one");
  EXPECT_EQ(s.row(), 3);
  EXPECT_EQ(s.col(), 13);
  s.say_here("two");
  s.say_enhanced(4, 0, "E");
  s.say_unselected(4, 1, "U");
  // This attribute is given outright and does not come from the colour setting; it merely equals
  // the enhanced colour.
  s.say_attr(4, 2, "A", 0x4E);
  EXPECT_EQ(row_text(s, 3), pad("          onetwo", 80));
  // The six characters of both writes sit in columns 10 to 15, which shows that say_here went on
  // where say had stopped.
  EXPECT_EQ(attr_hex(s, 3), attr_cells(0x07, 10) + attr_cells(0x1F, 6) + attr_cells(0x07, 64));
  EXPECT_EQ(attr_hex(s, 4),
            attr_cells(0x4E, 1) + attr_cells(0x71, 1) + attr_cells(0x4E, 1) + attr_cells(0x07, 77));
}

TEST(Screen, SayClipsAtTheEdges) {
  Screen s;
  // Only 80 - 76 = 4 characters fit, so e to h are dropped.
  s.say(2, 76, "abcdefgh");
  const std::string clipped =
      "                                                                            abcd";
  EXPECT_EQ(row_text(s, 2), clipped);
  EXPECT_EQ(row_text(s, 3), pad("", 80));  // nothing wraps onto the next row
  EXPECT_EQ(s.col(), 80);                  // just past the last column
  s.say_here("more");                      // nothing more fits
  EXPECT_EQ(row_text(s, 2), clipped);
  // From column -3 the letters w, x and y fall left of the screen; z lands in column 0 and the
  // cursor ends at -3 + 4 = 1.
  s.say(5, -3, "wxyz");
  EXPECT_EQ(row_text(s, 5), pad("z", 80));
  EXPECT_EQ(s.col(), 1);
  // Rows outside 0 to 24 and a column far past the edge must leave every cell as it was. Only
  // cells are compared, so nothing is said about where the cursor goes.
  const auto before = s.cells();
  s.say(-1, 0, "x");
  s.say(25, 0, "x");
  s.say(0, 1 << 30, "x");
  EXPECT_EQ(s.cells(), before);
}

TEST(Screen, FramesDrawTheBorderOnly) {
  Screen s;
  s.set_colour("W+/B");
  s.say(3, 12, "keep");
  // A rectangle reads top, left, bottom, right with both ends included: rows 2 to 4 and columns 10
  // to 19, a border ten cells wide.
  s.frame({2, 10, 4, 19}, FrameStyle::double_line);
  EXPECT_EQ(text_rows(s, 2, 4),
            Rows({
                "          ╔════════╗                                                            ",
                "          ║ keep   ║                                                            ",
                "          ╚════════╝                                                            ",
            }));
  EXPECT_EQ(attr_hex(s, 2), attr_cells(0x07, 10) + attr_cells(0x1F, 10) + attr_cells(0x07, 60));
  // The borders at columns 10 and 19 and the text at 12 to 15 are 0x1F. The inside at 11 and at 16
  // to 18 keeps 0x07, because a frame does not fill its interior.
  EXPECT_EQ(attr_hex(s, 3), attr_cells(0x07, 10) + attr_cells(0x1F, 1) + attr_cells(0x07, 1) +
                                attr_cells(0x1F, 4) + attr_cells(0x07, 3) + attr_cells(0x1F, 1) +
                                attr_cells(0x07, 60));
  s.frame({6, 0, 8, 3}, FrameStyle::single);
  EXPECT_EQ(text_rows(s, 6, 8),
            Rows({
                "┌──┐                                                                            ",
                "│  │                                                                            ",
                "└──┘                                                                            ",
            }));
  // A frame running off the screen is clipped, not wrapped.
  s.frame({23, 77, 26, 82}, FrameStyle::single);
  // Only rows 23 and 24 and columns 77 to 79 exist, so neither the right nor the bottom border
  // shows.
  EXPECT_EQ(text_rows(s, 23, 24),
            Rows({
                "                                                                             ┌──",
                "                                                                             │  ",
            }));
}

TEST(Screen, ClearBlanksInTheStandardColourAndHomesTheCursor) {
  Screen s;
  s.say(1, 0, "abcdef");
  s.say(2, 0, "ghijkl");
  s.set_colour("W/R");
  // Blanks columns 2 and 3 of rows 1 and 2 in W/R, which is 0x47. The cursor goes to the top left
  // of the rectangle, not of the screen.
  s.clear({1, 2, 2, 3});
  EXPECT_EQ(text_rows(s, 1, 2), Rows({pad("ab  ef", 80), pad("gh  kl", 80)}));
  EXPECT_EQ(attr_hex(s, 2), attr_cells(0x07, 2) + attr_cells(0x47, 2) + attr_cells(0x07, 76));
  EXPECT_EQ(s.row(), 1);
  EXPECT_EQ(s.col(), 2);
  s.clear_all();
  // A blank screen gives 25 bare line ends: screen_text drops trailing blanks, where row_text
  // keeps all 80 columns.
  EXPECT_EQ(screen_text(s), std::string(25, '\n'));
  EXPECT_EQ(attr_hex(s, 24), attr_cells(0x47, 80));
}

TEST(Screen, ScrollMovesRowsOfTheRectangle) {
  // Rows 0 to 3 hold aaaa, bbbb, cccc and dddd, so each letter in a result tells which row it came
  // from.
  auto filled = [] {
    Screen s;
    for (int r = 0; r < 4; ++r) s.say(r, 0, std::string(4, static_cast<char>('a' + r)));
    return s;
  };
  // The rectangle covers columns 1 to 3, so column 0 must keep its own letter. A count of 1 moves
  // rows up: row 0 becomes a followed by bbb, and row 3 is left with its d. Negative counts move
  // rows down. Zero, or a count larger than the four rows, blanks the rectangle.
  struct Case {
    int lines;
    Rows expected;
  } cases[] = {
      {1, {"abbb", "bccc", "cddd", "d   "}},
      {2, {"accc", "bddd", "c   ", "d   "}},
      {-1, {"a   ", "baaa", "cbbb", "dccc"}},
      {0, {"a   ", "b   ", "c   ", "d   "}},
      {9, {"a   ", "b   ", "c   ", "d   "}},
      {-9, {"a   ", "b   ", "c   ", "d   "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    Screen s = filled();
    s.scroll({0, 1, 3, 3}, c.lines);
    Rows expected;
    for (const std::string& row : c.expected) expected.push_back(pad(row, 80));
    EXPECT_EQ(text_rows(s, 0, 3), expected);
  }
}

TEST(Screen, SaveAndRestoreARectangle) {
  Screen s;
  s.say(10, 10, "under");
  const Screen::Saved saved = s.save({10, 10, 11, 14});
  s.clear_all();
  // The X's fill columns 9 to 15 and the saved block covers 10 to 14, so one X must survive on
  // either side of the restored text.
  s.say(10, 9, "XXXXXXX");
  s.restore(saved);
  EXPECT_EQ(row_text(s, 10), pad("         XunderX", 80));
  const Screen::Saved whole = s.save_all();
  s.clear_all();
  s.restore(whole);
  EXPECT_EQ(row_text(s, 10), pad("         XunderX", 80));
  // A damaged save is ignored rather than written out of bounds.
  Screen::Saved bad{{0, 0, 1, 1}, {Cell{}}};
  // The rectangle spans 2 by 2 cells but brings only one.
  s.restore(bad);
  EXPECT_EQ(row_text(s, 10), pad("         XunderX", 80));
}

TEST(Screen, ConsoleOutFollowsConsoleRules) {
  Screen s;
  int bells = 0;
  s.set_bell([&] { ++bells; });
  s.move_cursor(5, 0);
  // The carriage return lets X overwrite a. The line feed keeps column 1, so 1 lands there on row
  // 6, and the backspace lets 2 replace it. The literal is split after \x08 because a hex escape
  // would otherwise take in the 2 as another digit.
  s.console_out("abc\rX\n1\x08" "2\x07");
  EXPECT_EQ(text_rows(s, 5, 6), Rows({pad("Xbc", 80), pad(" 2", 80)}));
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(s.row(), 6);
  EXPECT_EQ(s.col(), 2);
  // Other control bytes show as their glyphs.
  s.console_out("\x01\x1B\x09");
  // Byte 09h is among them: a tab draws one cell and is not expanded.
  EXPECT_EQ(row_text(s, 6),
            " 2☺←○                                                                           ");
  // Backspace stops at column 0.
  s.console_out("\r\x08\x08Z");
  EXPECT_EQ(row_text(s, 6),
            "Z2☺←○                                                                           ");
}

TEST(Screen, ConsoleOutWrapsAndScrollsAtTheBottom) {
  Screen s;
  s.say(0, 0, "top");
  s.say(1, 0, "second");
  s.move_cursor(23, 78);
  s.console_out("abc");  // 78, 79, then row 24 column 0
  const std::string ab_at_the_end =
      "                                                                              ab";
  EXPECT_EQ(row_text(s, 23), ab_at_the_end);
  EXPECT_EQ(row_text(s, 24), pad("c", 80));
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 1);
  // A line break on the bottom row scrolls the whole screen up one row.
  s.console_out("\r\n");
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 0);
  // The row that held top has scrolled off, so second has moved from row 1 to row 0.
  EXPECT_EQ(row_text(s, 0), pad("second", 80));
  EXPECT_EQ(row_text(s, 22), ab_at_the_end);
  EXPECT_EQ(row_text(s, 23), pad("c", 80));
  EXPECT_EQ(row_text(s, 24), pad("", 80));
  // Filling the bottom row to its end moves on to a fresh bottom row.
  s.console_out(std::string(80, 'z'));
  // The wrap comes as soon as column 79 is filled and does not wait for the next character, so the
  // full row has already moved up to 23.
  EXPECT_EQ(row_text(s, 23), std::string(80, 'z'));
  EXPECT_EQ(s.row(), 24);
  EXPECT_EQ(s.col(), 0);
}

TEST(Screen, ConsoleOutAfterASayThatReachedTheEdge) {
  Screen s;
  s.say(4, 75, "abcde");
  ASSERT_EQ(s.col(), 80);
  // Column 80 is a cursor position without a cell, so console output has to wrap to row 5 before
  // it draws.
  s.console_out("f");
  EXPECT_EQ(row_text(s, 5), pad("f", 80));
}

TEST(Screen, CountsChangesAndTellsTheObserver) {
  Screen s;
  int told = 0;
  s.set_observer([&] { ++told; });
  const uint64_t g0 = s.generation();
  s.say(0, 0, "x");
  s.move_cursor(3, 3);
  s.set_cursor_visible(false);
  // The say changes a cell and moves the cursor too, yet it counts once, as do the other two
  // calls.
  EXPECT_EQ(s.generation(), g0 + 3);
  EXPECT_EQ(told, 3);
  EXPECT_FALSE(s.cursor_visible());
}

// Each operation done twice: the first changes the screen, the second leaves
// every cell and the cursor as they are, which is no change, though the
// observer still hears of it (the display's frame clock).
TEST(Screen, AWriteThatChangesNoCellIsNoChange) {
  const Rect box{2, 2, 6, 20};
  // Comes from a blank screen, so restoring it wipes the text that each round writes inside the
  // box. The restore case holds it by reference.
  const Screen::Saved blank_box = Screen().save(box);
  // Each operation must end in a state that doing it again does not alter. Scrolling two rows by
  // two blanks them, and the second time they are blank already. The console_out case ends with a
  // carriage return so that its own move_cursor to row 9, column 0 finds the cursor there on the
  // second run.
  const std::vector<std::pair<const char*, std::function<void(Screen&)>>> cases = {
      {"say", [](Screen& s) { s.say(14, 21, "\xDB\xDB\xDB"); }},
      {"say_attr", [](Screen& s) { s.say_attr(3, 0, "ab", 0x1E); }},
      {"put", [](Screen& s) { s.put(1, 1, Cell{'x', 0x07}); }},
      {"clear", [box](Screen& s) { s.clear(box); }},
      {"frame", [box](Screen& s) { s.frame(box, FrameStyle::double_line); }},
      {"scroll", [](Screen& s) { s.scroll({0, 0, 1, 79}, 2); }},
      {"restore", [&blank_box](Screen& s) { s.restore(blank_box); }},
      {"move_cursor", [](Screen& s) { s.move_cursor(7, 9); }},
      {"console_out", [](Screen& s) { s.move_cursor(9, 0); s.console_out("ok\r"); }},
  };
  for (const auto& [name, draw] : cases) {
    SCOPED_TRACE(name);
    Screen s;
    s.say(0, 0, "top row");
    s.say(4, 5, "in the box");
    // The start must differ from 7, 9, or the first run of the move_cursor case would change
    // nothing.
    s.move_cursor(12, 40);
    const uint64_t before = s.generation();
    int told = 0;
    s.set_observer([&] { ++told; });
    draw(s);
    EXPECT_GT(s.generation(), before);
    const uint64_t changed = s.generation();
    const Screen::Cells cells = s.cells();
    // One case may notify more than once, as console_out does after a move_cursor, so the repeat
    // is measured against the first run and not against 1.
    const int told_once = told;
    draw(s);
    EXPECT_EQ(s.cells(), cells);
    EXPECT_EQ(s.generation(), changed);
    EXPECT_EQ(told, 2 * told_once);
  }
  // A write that changes one cell of many, or only where the cursor stands,
  // is a change.
  Screen s;
  s.say(5, 0, "abc");
  uint64_t g = s.generation();
  s.say(5, 0, "abd");
  EXPECT_EQ(s.generation(), g + 1);
  g = s.generation();
  // Both letters are there already; only the cursor differs, ending in column 2 instead of 3.
  s.say(5, 0, "ab");
  EXPECT_EQ(s.generation(), g + 1);
}

TEST(Screen, SetColourGivesBackThePreviousSetting) {
  Screen s;
  EXPECT_EQ(s.set_colour("W+/n,n/w,n/w,,n/w"), "W/N,N/W,N,N,N/W");
  // The setting comes back in a normal form and not as it was typed: lower case turns into upper
  // case, and later entries are rewritten.
  EXPECT_EQ(s.set_colour("GR+/B"), "W+/N,N/W,N,W,/W");
  EXPECT_EQ(s.colour().standard(), 0x1E);
  s.set_monochrome(true);
  // On a monochrome screen U asks for underlining, which is attribute 0x01 there.
  s.set_colour("U/N");
  EXPECT_EQ(s.colour().standard(), 0x01);
}

TEST(Screen, ProgramTextIsCodePage437) {
  Screen s;
  s.say(0, 0, cp("░▒▓█ é"));
  EXPECT_EQ(attr_hex(s, 0), attr_cells(0x07, 80));
  // The cell keeps the code page byte itself. The cast keeps the comparison right where char is
  // signed and 0xB0 would be negative.
  EXPECT_EQ(static_cast<uint8_t>(s.at(0, 0).glyph), 0xB0);
  EXPECT_EQ(row_text(s, 0),
            "░▒▓█ é                                                                          ");
}

}  // namespace
}  // namespace varn
