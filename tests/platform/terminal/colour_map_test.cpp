/*
 * Checks how PC screen attributes become curses colours and styles, and what is concluded from a
 * terminal's name and environment. In the two colour modes, cell_style turns an attribute into a
 * pair number and pair_colours turns that number back into colours, so the two must agree on the
 * numbering. The monochrome cases all stay on pair 0 and differ in their style flags alone. The
 * environment checks pass plain values, so no real terminal is needed.
 */
#include "platform/terminal/colour_map.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <set>

namespace varn {
namespace {

TEST(ColourMap, PcColoursInTerminalOrder) {
  // The PC has blue in bit 0 and red in bit 2, the terminal the reverse, so those bits trade
  // places while green and brightness stay: 3 (011) becomes 6 (110), and 9 becomes 12.
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(curses_colour(pc), expected[pc]) << pc;
}

TEST(ColourMap, EveryAttributeHasItsOwnPairThatHoldsItsColours) {
  for (ColourMode mode : {ColourMode::colours16, ColourMode::colours8}) {
    SCOPED_TRACE(mode == ColourMode::colours16 ? "16 colours" : "8 colours");
    const int fore_mask = mode == ColourMode::colours16 ? 15 : 7;
    std::set<int> pairs;
    // Stops at 127 because bit 7 is blink, which is no part of a pair's colours.
    for (int a = 0; a < 128; ++a) {
      const CellStyle s = cell_style(static_cast<Attribute>(a), mode);
      ASSERT_GE(s.pair, 0);
      ASSERT_LT(s.pair, pair_count(mode));
      const PairColours c = pair_colours(s.pair, mode);
      // With 8 colours the brightness bit is lost from the pair: 0x1E comes back as fore 6 on back
      // 1.
      EXPECT_EQ(c.fore, a & fore_mask) << a;
      EXPECT_EQ(c.back, a >> 4) << a;
      pairs.insert(s.pair);
    }
    // With the range check above, this proves that no pair number is left unused: 128 with 16
    // colours, 64 with 8, where a bright and a dark attribute share one.
    EXPECT_EQ(static_cast<int>(pairs.size()), pair_count(mode));
    // Light grey on black is pair 0, which curses paints without init_pair.
    EXPECT_EQ(cell_style(0x07, mode).pair, 0);
  }
}

TEST(ColourMap, BrightBlinkAndMonochrome) {
  // The pair is back times the number of fore colours, plus fore ^ 7, which puts light grey on
  // black at 0. So 0x1E with 8 colours gives 8 + 1 = 9, and the first flag keeps the brightness.
  // In monochrome a background other than black sets the third flag, blue text the fourth, and
  // text in its own background colour the last.
  struct Case {
    Attribute attr;
    ColourMode mode;
    CellStyle expected;
  } cases[] = {
      {0x8F, ColourMode::colours16, {0 * 16 + (15 ^ 7), false, true, false, false, false}},
      {0x1E, ColourMode::colours8, {1 * 8 + (6 ^ 7), true, false, false, false, false}},
      {0x07, ColourMode::monochrome, {0, false, false, false, false, false}},
      {0x0F, ColourMode::monochrome, {0, true, false, false, false, false}},
      {0x70, ColourMode::monochrome, {0, false, false, true, false, false}},
      {0xF0, ColourMode::monochrome, {0, false, true, true, false, false}},
      {0x01, ColourMode::monochrome, {0, false, false, false, true, false}},
      {0x09, ColourMode::monochrome, {0, true, false, false, true, false}},
      {0x4F, ColourMode::monochrome, {0, true, false, true, false, false}},
      {0x00, ColourMode::monochrome, {0, false, false, false, false, true}},
      {0x77, ColourMode::monochrome, {0, false, false, true, false, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.attr));
    EXPECT_EQ(cell_style(c.attr, c.mode), c.expected);
  }
}

TEST(ColourMap, FactsFromTheEnvironment) {
  EXPECT_TRUE(term_reports_mouse("xterm-256color"));
  EXPECT_TRUE(term_reports_mouse("tmux-256color"));
  EXPECT_TRUE(term_reports_mouse("screen"));
  EXPECT_FALSE(term_reports_mouse("linux"));
  EXPECT_FALSE(term_reports_mouse("dumb"));
  EXPECT_FALSE(term_reports_mouse("vt100"));
  EXPECT_FALSE(term_reports_mouse(""));

  EXPECT_TRUE(term_plays_tones("linux", false, false));
  EXPECT_TRUE(term_plays_tones("linux-16color", false, false));
  EXPECT_FALSE(term_plays_tones("linux", true, false));  // tmux on the console
  EXPECT_FALSE(term_plays_tones("linux", false, true));  // GNU screen on it
  EXPECT_FALSE(term_plays_tones("xterm", false, false));

  // Text that is not wholly a number, or is too large to read, gives the default of 50. A number
  // that can be read is held between 1 and 2000, hence 0 gives 1 and 100000 gives 2000.
  EXPECT_EQ(escape_delay_ms(nullptr), 50);
  EXPECT_EQ(escape_delay_ms(""), 50);
  EXPECT_EQ(escape_delay_ms("25"), 25);
  EXPECT_EQ(escape_delay_ms("25ms"), 50);
  EXPECT_EQ(escape_delay_ms("0"), 1);
  EXPECT_EQ(escape_delay_ms("99999999999"), 50);
  EXPECT_EQ(escape_delay_ms("100000"), 2000);

  EXPECT_EQ(size_notice(80, 24), "needs 80x25, now 80x24");

  // Asked to grow: the terminals that honour the window operation, never a
  // multiplexer (which would keep its pane) or the console.
  struct Case {
    const char* term;
    bool tmux, screen, asked;
    const char* command;
  };
  // Being asked and having a command are separate: vte and konsole are asked but get no command.
  // The command puts rows before columns.
  for (const Case& c : std::initializer_list<Case>{
           {"xterm-256color", false, false, true, "resize -s 25 80"},
           {"xterm", false, false, true, "resize -s 25 80"},
           {"vte-256color", false, false, true, ""},
           {"konsole", false, false, true, ""},
           {"xterm-256color", true, false, false, ""},
           {"xterm-256color", false, true, false, ""},
           {"tmux-256color", false, false, false, ""},
           {"screen", false, false, false, ""},
           {"linux", false, false, false, ""},
           {"vt220", false, false, false, ""},
       }) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(term_resizes_on_request(c.term, c.tmux, c.screen), c.asked);
    EXPECT_EQ(resize_command(c.term, c.tmux, c.screen), c.command);
  }
}

}  // namespace
}  // namespace varn
