// HEADSCRN: the module-menu screen and its month calendar.
#include "screen_conventions/headscrn.h"

#include <gtest/gtest.h>

#include "screen_conventions/colorset.h"
#include "support/session_fixture.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::repeat;

// Paints the module-menu screen on a session whose clock stands at 9:00 on a chosen day, then
// reads characters and attributes back from the Screen by row and column. Painted does the
// painting in its constructor, so a test only picks the date and looks at screen(). The calendar
// stands in rows 0 to 9, columns 48 to 69, with the day cells in rows 3 to 8, columns 49 to 68.
// Today is recognised by its attribute, yellow on black.
constexpr Attribute kYellow = 0x0E;

// The module-menu screen painted on the given day.
struct Painted {
  explicit Painted(Date today) : s(true, {today, 9, 0, 0}) {
    COLORSET(*s.program);
    HEADSCRN(*s.program);
  }
  const Screen& screen() const { return s.platform->screen; }
  Session s;
};

TEST(Headscrn, CalendarOfAMonthThatFillsSixWeeks) {
  Painted p(Date::from_ymd(1992, 8, 31));  // a Saturday the first, 31 days
  EXPECT_EQ(text_rows(p.screen(), 0, 9, 48, 69),
            Rows({
                "┌────[August 1992]───┐",
                "│S  M  T  W  T  F  S │",
                "├────────────────────┤",
                "│                   1│",
                "│ 2  3  4  5  6  7  8│",
                "│ 9 10 11 12 13 14 15│",
                "│16 17 18 19 20 21 22│",
                "│23 24 25 26 27 28 29│",
                "│30 31               │",
                "└────────────────────┘",
            }));
  EXPECT_EQ(attr_hex(p.screen(), 1, 48, 50), "404F4F");  // frame INVERSE1, heading INVERSE
  // August 1992 begins in the seventh column, so the 31st has index 6 + 30 = 36, which is row 3 +
  // 36 / 7 = 8 and column 49 + 3 * (36 % 7) = 52. The five cells read are 30 in 4F, the gap in 40
  // and 31 in 0E.
  EXPECT_EQ(attr_hex(p.screen(), 8, 49, 53), "4F4F400E0E");  // the 31st, today, in YELLOW
}

TEST(Headscrn, FebruaryStartingOnSundayUsesFourRows) {
  Painted p(Date::from_ymd(1998, 2, 10));
  // 28 days from a Sunday fill four weeks exactly; the last two rows are compared as well, so they
  // must be blank.
  EXPECT_EQ(text_rows(p.screen(), 3, 8, 49, 68), Rows({
                                                     " 1  2  3  4  5  6  7",
                                                     " 8  9 10 11 12 13 14",
                                                     "15 16 17 18 19 20 21",
                                                     "22 23 24 25 26 27 28",
                                                     "                    ",
                                                     "                    ",
                                                 }));
}

TEST(Headscrn, OnlyTodaysCellIsYellow) {
  for (int day : {1, 10, 28}) {
    SCOPED_TRACE(day);
    Painted p(Date::from_ymd(1998, 2, day));
    int yellow = 0;
    for (int row = 3; row <= 8; ++row) {
      for (int col = 49; col <= 68; ++col) yellow += p.screen().at(row, col).attr == kYellow;
    }
    // Two cells in the whole day area, since a day takes two columns even with one digit; together
    // with the check below, no other day can be yellow.
    EXPECT_EQ(yellow, 2);
    // Needs no offset because 1 February 1998 is a Sunday: the 10th gives row 3 + 9 / 7 = 4 and
    // column 49 + 3 * 2 = 55.
    const int row = 3 + (day - 1) / 7, col = 49 + 3 * ((day - 1) % 7);
    EXPECT_EQ(attr_hex(p.screen(), row, col, col + 1), "0E0E");
  }
}

TEST(Headscrn, CalendarTitleIsCentredInTheFrame) {
  struct Case {
    int month;
    const char* title;
    int column;
  };
  // The frame is 22 columns wide from column 48, and an odd space goes to the left of the title:
  // [May 1991] has 10 characters, 48 + 12 / 2 = 54; [June 1991] has 11, and 5.5 is rounded up to
  // 6, again 54.
  const Case cases[] = {{5, "[May 1991]", 54},
                        {3, "[March 1991]", 53},
                        {6, "[June 1991]", 54},
                        {8, "[August 1991]", 53},
                        {9, "[September 1991]", 51}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(calendar_title(1991, c.month), c.title);
    EXPECT_EQ(calendar_title_column(c.title), c.column);
    Painted p(Date::from_ymd(1991, c.month, 15));
    const int length = static_cast<int>(std::string(c.title).size());
    EXPECT_EQ(row_text(p.screen(), 0, c.column, c.column + length - 1), c.title);
    EXPECT_EQ(row_text(p.screen(), 0, c.column - 1, c.column - 1), "─");
  }
}

TEST(Headscrn, PaintsTheMenuFrameBannersAndKeyLine) {
  Painted p(Date::from_ymd(2026, 12, 20));
  const Screen& s = p.screen();
  EXPECT_EQ(row_text(s, 0, 0, 27), " VARN Passwords Version 2.0 ");
  EXPECT_EQ(row_text(s, 2, 1, 37), "╔" + repeat("═", 7) + "[ SELECT VARN MODULE ]" + repeat("═", 6) + "╗");
  EXPECT_EQ(row_text(s, 18, 1, 37), "╚" + repeat("═", 35) + "╝");
  EXPECT_EQ(row_text(s, 10, 1, 1) + row_text(s, 10, 37, 37), "║║");
  EXPECT_EQ(attr_hex(s, 2, 8, 9), "094F");  // BLUE frame, INVERSE title
  EXPECT_EQ(text_rows(s, 19, 23, 2, 79),
            Rows({
                "██▄████░   ███░    ██████░ ██████░ ██░ ▄▄  ██░ ▄████▄  ██▄███░ ██▄███░ ██████░",
                "██░  ██░  ██░██░   ██░     ██░     ██▄ ██░▄██░ ██░ ██░ ██░ ██░ ██░ ██░ ██░    ",
                "██▀████░ ██░  ██░  ▀████▄  ▀████▄   ██░██░██░  ██░ ██░ ██▄▄██░ ██░ ██░ ▀████▄ ",
                "██░     ▄██▄▄▄██▄      ██░     ██░  ████████░  ██░ ██░ ██░██░  ██░ ██░     ██░",
                "██░     ██░    ██░ ██████░ ██████░   █▀  ▀█░   ▀████▀  ██░▀██░ ██▀███░ ██████░",
            }));
  EXPECT_EQ(s.at(19, 2).attr, 0x0B);  // CYAN
  // The word VARN in six rows of 33 columns from column 43, in WHITE.
  for (int row = 11; row <= 16; ++row) {
    EXPECT_NE(row_text(s, row, 43, 75).find("█"), std::string::npos);
    EXPECT_NE(row_text(s, row, 43, 75).find("░"), std::string::npos);
    EXPECT_EQ(row_text(s, row, 42, 42) + row_text(s, row, 76, 76), "  ");
  }
  EXPECT_EQ(s.at(11, 43).attr, 0x0F);
  EXPECT_EQ(row_text(s, 24), " Esc (Exit)   F1 (Help)   Enter/Return (Select)" + std::string(33, ' '));
  EXPECT_EQ(attr_hex(s, 24, 0, 1), "4040");
  // Enter/Return covers columns 26 to 37 and is shown in 4F; the cells just before and after it
  // are in 40.
  EXPECT_EQ(attr_hex(s, 24, 25, 27), "404F4F");
  EXPECT_EQ(attr_hex(s, 24, 37, 38), "4F40");
  EXPECT_EQ(s.colour().standard(), 0x0F);  // left in WHITE
}

}  // namespace
}  // namespace varn::shell_testing
