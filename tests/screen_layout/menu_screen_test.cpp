// HEADSCRN: the module-menu screen and its month calendar.
#include "screen_layout/menu_screen.h"

#include <gtest/gtest.h>

#include "screen_layout/colour_setup.h"
#include "support/session_fixture.h"

namespace varn::shell_testing {
namespace {

using testing::attr_cells;

// The colour variables' standard attributes on a colour display.
constexpr Attribute kBlue = 0x09, kCyan = 0x0B, kYellow = 0x0E, kWhite = 0x0F;
// The high digit is the background and the low digit the foreground: both values stand on red (4),
// INVERSE in bright white (F), INVERSE1 in black (0).
constexpr Attribute kInverse = 0x4F, kInverse1 = 0x40;

// A calendar row's attributes: the frame and the blanks in INVERSE1, a
// day's two cells in INVERSE (today's in YELLOW), the rest of the row BLUE.
// days holds a letter for each of the week's seven cells: 'd' a day, 't'
// today, ' ' no day.
std::string week_attrs(const std::string& days) {
  // The parts add up to the 80 columns of a row: 48 of BLUE, the left frame at column 48, seven
  // cells of 2 + 1 up to column 69, then 10. The day in cell i (0 for Sunday) stands at columns 49
  // + 3i and the next, so Saturday's is at 67 and 68.
  std::string row = attr_cells(kBlue, 48) + attr_cells(kInverse1, 1);
  for (char d : days) {
    row += attr_cells(d == 't' ? kYellow : d == 'd' ? kInverse : kInverse1, 2);
    // After Saturday this column is the right frame; between the days it is the blank that parts
    // them. Both are INVERSE1, so one rule serves all seven cells.
    row += attr_cells(kInverse1, 1);
  }
  return row + attr_cells(kBlue, 10);
}

// The module-menu screen painted on the given day.
struct Painted {
  // The session's clock stands at 9:00 on that day, which decides the month shown and the cell of
  // today. The theme gets its colours before the drawing, which paints with that theme.
  explicit Painted(Date today) : s(true, {today, 9, 0, 0}) {
    load_colours(s.platform, s.theme);
    draw_menu_screen(s.platform, s.theme);
  }
  const Screen& screen() const { return s.platform.screen; }
  Session s;
};

// Six blank cells before the Saturday and 31 days make 37, two more than five weeks hold, so the
// sixth calendar row (screen row 8) is in use.
TEST(MenuScreen, CalendarOfAMonthThatFillsSixWeeks) {
  Painted p(Date::from_ymd(1992, 8, 31));  // a Saturday the first, 31 days
  EXPECT_EQ(text_rows(p.screen(), 0, 9),
            Rows({
                " VARN Passwords Version 2.0                     ┌────[August 1992]───┐          ",
                "                                                │S  M  T  W  T  F  S │          ",
                " ╔═══════[ SELECT VARN MODULE ]══════╗          ├────────────────────┤          ",
                " ║                                   ║          │                   1│          ",
                " ║                                   ║          │ 2  3  4  5  6  7  8│          ",
                " ║                                   ║          │ 9 10 11 12 13 14 15│          ",
                " ║                                   ║          │16 17 18 19 20 21 22│          ",
                " ║                                   ║          │23 24 25 26 27 28 29│          ",
                " ║                                   ║          │30 31               │          ",
                " ║                                   ║          └────────────────────┘          ",
            }));
  // The frame INVERSE1, the heading INVERSE; the 31st, today, in YELLOW.
  EXPECT_EQ(attr_hex(p.screen(), 1), attr_cells(kBlue, 48) + attr_cells(kInverse1, 1) +
                                         attr_cells(kInverse, 20) + attr_cells(kInverse1, 1) +
                                         attr_cells(kBlue, 10));
  // The 31st is cell 6 + 30 = 36, counted from 0: 36 / 7 = 5 gives screen row 3 + 5 = 8, and 36 %
  // 7 = 1 gives Monday, hence 't' in the second place.
  EXPECT_EQ(attr_hex(p.screen(), 8), week_attrs("dt     "));
}

// Twenty-eight days from a Sunday fill exactly four weeks. The calendar keeps its height all the
// same: screen rows 7 and 8 are blank but framed.
TEST(MenuScreen, FebruaryStartingOnSundayUsesFourRows) {
  Painted p(Date::from_ymd(1998, 2, 10));
  EXPECT_EQ(text_rows(p.screen(), 3, 8),
            Rows({
                " ║                                   ║          │ 1  2  3  4  5  6  7│          ",
                " ║                                   ║          │ 8  9 10 11 12 13 14│          ",
                " ║                                   ║          │15 16 17 18 19 20 21│          ",
                " ║                                   ║          │22 23 24 25 26 27 28│          ",
                " ║                                   ║          │                    │          ",
                " ║                                   ║          │                    │          ",
            }));
}

TEST(MenuScreen, OnlyTodaysCellIsYellow) {
  // The first and the last day of the month and one inside it: at the two ends an offset wrong by
  // one would leave the month's weeks.
  for (int day : {1, 10, 28}) {
    SCOPED_TRACE(day);
    Painted p(Date::from_ymd(1998, 2, day));
    // February 1998: four full weeks from a Sunday, then two empty rows.
    std::vector<std::string> weeks{"ddddddd", "ddddddd", "ddddddd",
                                   "ddddddd", "       ", "       "};
    // Day 10 gives 9 / 7 = 1 and 9 % 7 = 2, the Tuesday of the second week. No offset for the
    // first weekday is added, as this month starts on a Sunday.
    weeks[(day - 1) / 7][(day - 1) % 7] = 't';
    Rows attrs, expected;
    for (int row = 3; row <= 8; ++row) {
      attrs.push_back(attr_hex(p.screen(), row));
      expected.push_back(week_attrs(weeks[row - 3]));
    }
    // All six rows are compared at once, so a second yellow cell anywhere in the grid fails the
    // test too.
    EXPECT_EQ(attrs, expected);
  }
}

// The title starts at column 59 - length / 2 in whole numbers: 10 characters give 54, 16 give 51.
// With an odd length the spare column stays on the left: 11 characters give 54 too, with five
// frame characters before the title and four after it.
TEST(MenuScreen, CalendarTitleIsCentredInTheFrame) {
  struct Case {
    int month;
    const char* title;
    int column;
    const char* top_row;
  };
  const Case cases[] = {
      {5, "[May 1991]", 54,
       " VARN Passwords Version 2.0                     ┌─────[May 1991]─────┐          "},
      {3, "[March 1991]", 53,
       " VARN Passwords Version 2.0                     ┌────[March 1991]────┐          "},
      {6, "[June 1991]", 54,
       " VARN Passwords Version 2.0                     ┌─────[June 1991]────┐          "},
      {8, "[August 1991]", 53,
       " VARN Passwords Version 2.0                     ┌────[August 1991]───┐          "},
      {9, "[September 1991]", 51,
       " VARN Passwords Version 2.0                     ┌──[September 1991]──┐          "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(calendar_title(1991, c.month), c.title);
    EXPECT_EQ(calendar_title_column(c.title), c.column);
    Painted p(Date::from_ymd(1991, c.month, 15));
    EXPECT_EQ(row_text(p.screen(), 0), c.top_row);
  }
}

// The attribute runs follow from the texts. The menu's title comes after a blank, a corner and
// seven frame characters, so at column 9, and is 22 wide. In the key line Enter/Return takes
// columns 26 to 37, which gives the split 26 + 12 + 42.
TEST(MenuScreen, PaintsTheMenuFrameBannersAndKeyLine) {
  Painted p(Date::from_ymd(2026, 12, 20));
  const Screen& s = p.screen();
  EXPECT_EQ(row_text(s, 0),
            " VARN Passwords Version 2.0                     ┌───[December 2026]──┐          ");
  EXPECT_EQ(row_text(s, 2),
            " ╔═══════[ SELECT VARN MODULE ]══════╗          ├────────────────────┤          ");
  // BLUE frame, INVERSE title.
  EXPECT_EQ(attr_hex(s, 2), attr_cells(kBlue, 9) + attr_cells(kInverse, 22) +
                                attr_cells(kBlue, 17) + attr_cells(kInverse1, 22) +
                                attr_cells(kBlue, 10));
  // The word VARN in six rows of 33 columns from column 43, in WHITE.
  EXPECT_EQ(text_rows(s, 10, 24),
            Rows({
                " ║                                   ║                                          ",
                " ║                                   ║     ██░  ██░  ▄███▄░  █████▄░ ██▄ ██░    ",
                " ║                                   ║     ██░  ██░ ██░  ██░ ██░ ██░ ███▄██░    ",
                " ║                                   ║     ██░  ██░ ███████░ █████▀░ ██▀███░    ",
                " ║                                   ║     ▀█▄ ▄█▀░ ██░  ██░ ██░██░  ██░▀██░    ",
                " ║                                   ║      ▀███▀░  ██░  ██░ ██░ ██░ ██░ ██░    ",
                " ║                                   ║       ▀█▀░   ██░  ██░ ██░ ██░ ██░ ██░    ",
                " ║                                   ║                                          ",
                " ╚═══════════════════════════════════╝                                          ",
                "  ██▄████░   ███░    ██████░ ██████░ ██░ ▄▄  ██░ ▄████▄  ██▄███░ ██▄███░ ██████░",
                "  ██░  ██░  ██░██░   ██░     ██░     ██▄ ██░▄██░ ██░ ██░ ██░ ██░ ██░ ██░ ██░    ",
                "  ██▀████░ ██░  ██░  ▀████▄  ▀████▄   ██░██░██░  ██░ ██░ ██▄▄██░ ██░ ██░ ▀████▄ ",
                "  ██░     ▄██▄▄▄██▄      ██░     ██░  ████████░  ██░ ██░ ██░██░  ██░ ██░     ██░",
                "  ██░     ██░    ██░ ██████░ ██████░   █▀  ▀█░   ▀████▀  ██░▀██░ ██▀███░ ██████░",
                " Esc (Exit)   F1 (Help)   Enter/Return (Select)                                 ",
            }));
  // The blanks between the letters carry WHITE as well, so this shows the extent of the painted
  // field, which the text alone cannot.
  EXPECT_EQ(attr_hex(s, 11), attr_cells(kBlue, 43) + attr_cells(kWhite, 33) + attr_cells(kBlue, 4));
  EXPECT_EQ(attr_hex(s, 19), attr_cells(kBlue, 2) + attr_cells(kCyan, 78));
  // The key line INVERSE1, the key of the choice INVERSE.
  EXPECT_EQ(attr_hex(s, 24),
            attr_cells(kInverse1, 26) + attr_cells(kInverse, 12) + attr_cells(kInverse1, 42));
  EXPECT_EQ(s.colour().standard(), kWhite);  // left in WHITE
}

}  // namespace
}  // namespace varn::shell_testing
