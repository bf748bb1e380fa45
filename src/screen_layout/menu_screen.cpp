/*
 * Paints fixed text and block letters at absolute screen positions, then a calendar worked out
 * from the platform clock. draw_menu_screen clears the whole screen first, so everything else has
 * to follow it; paint_calendar lays out the month and hands today's cell to mark_today. The chosen
 * colour stays current until the next change, so the order of colour changes and writes decides
 * how the screen looks.
 */
#include "screen_layout/menu_screen.h"

#include <array>
#include <string_view>

#include "platform/errors/routine_stack.h"
#include "platform/screen/cp437.h"

namespace varn {

namespace {

// VARN, six rows of 33 columns from column 43.
constexpr std::array<std::string_view, 6> kVarn{{
    "██░  ██░  ▄███▄░  █████▄░ ██▄ ██░",
    "██░  ██░ ██░  ██░ ██░ ██░ ███▄██░",
    "██░  ██░ ███████░ █████▀░ ██▀███░",
    "▀█▄ ▄█▀░ ██░  ██░ ██░██░  ██░▀██░",
    " ▀███▀░  ██░  ██░ ██░ ██░ ██░ ██░",
    "  ▀█▀░   ██░  ██░ ██░ ██░ ██░ ██░",
}};

// PASSWORDS, rows 19 to 23 from column 2.
constexpr std::array<std::string_view, 5> kPasswords{{
    "██▄████░   ███░    ██████░ ██████░ ██░ ▄▄  ██░ ▄████▄  ██▄███░ ██▄███░ ██████░",
    "██░  ██░  ██░██░   ██░     ██░     ██▄ ██░▄██░ ██░ ██░ ██░ ██░ ██░ ██░ ██░",
    "██▀████░ ██░  ██░  ▀████▄  ▀████▄   ██░██░██░  ██░ ██░ ██▄▄██░ ██░ ██░ ▀████▄",
    "██░     ▄██▄▄▄██▄      ██░     ██░  ████████░  ██░ ██░ ██░██░  ██░ ██░     ██░",
    "██░     ██░    ██░ ██████░ ██████░   █▀  ▀█░   ▀████▀  ██░▀██░ ██▀███░ ██████░",
}};

constexpr std::array<const char*, 12> kMonthNames{{
    "January", "February", "March", "April", "May", "June", "July", "August", "September",
    "October", "November", "December",
}};

// Takes the date from the clock once, so that title, grid and marked day agree even if midnight
// passes while painting.
void paint_calendar(Platform& p, const Theme& theme) {
  Screen& s = p.screen;
  const Date today = p.clock.local().date;
  const int year = today.year();
  const int month = today.month();

  theme.colour(theme.colours.INVERSE1);
  s.clear({0, 48, 9, 69});
  s.frame({0, 48, 9, 69}, FrameStyle::single);
  const std::string title = calendar_title(year, month);
  // Comes after the frame, because the title overlays its top border.
  s.say(0, calendar_title_column(title), title);

  theme.colour(theme.colours.INVERSE);
  s.say(1, 49, "S  M  T  W  T  F  S ");
  theme.colour(theme.colours.INVERSE1);
  s.say(2, 48, cp437_from_utf8("├────────────────────┤"));

  theme.colour(theme.colours.INVERSE);
  const int last_day = days_in_month(year, month);
  const int first_column = Date::from_ymd(year, month, 1).weekday();
  int day = 1;
  // Week row 1 starts at the weekday of the 1st, later ones at Sunday. With the 1st on a
  // Wednesday, day 1 lands at row 3, column 58, and day 5 opens week row 2.
  for (int week_row = 1; week_row <= 6; ++week_row) {
    for (int weekday = (week_row == 1 ? first_column : 0); weekday <= 6; ++weekday, ++day) {
      if (day > last_day) continue;
      CalendarCell cell{week_row, weekday, (day < 10 ? " " : "") + std::to_string(day)};
      if (day == today.day()) {
        mark_today(s, theme, cell);
      } else {
        s.say(2 + week_row, 49 + 3 * weekday, cell.day_text);
      }
    }
  }
}

}  // namespace

// month must be 1 to 12, as it indexes the name table directly.
std::string calendar_title(int year, int month) {
  return "[" + std::string(kMonthNames[month - 1]) + " " + std::to_string(year) + "]";
}

// Adding 1 before halving rounds up: an 11-character title leaves 11 spare columns and starts at
// 48 + 12 / 2 = 54.
int calendar_title_column(const std::string& title) {
  return 48 + (22 - static_cast<int>(title.size()) + 1) / 2;
}

// INVERSE is restored because paint_calendar writes the remaining days without choosing a colour
// again.
void mark_today(Screen& screen, const Theme& theme, const CalendarCell& cell) {
  theme.colour(theme.colours.YELLOW);
  screen.say(2 + cell.week_row, 49 + 3 * cell.weekday, cell.day_text);
  theme.colour(theme.colours.INVERSE);
}

void draw_menu_screen(Platform& p, const Theme& theme) {
  Routine routine(p.routines, "HEADSCRN");
  Screen& s = p.screen;
  const ColourVariables& c = theme.colours;

  theme.colour(c.BLUE);
  s.clear_all();
  s.frame({2, 1, 18, 37}, FrameStyle::double_line);

  theme.colour(c.WHITE);
  s.say(0, 1, "VARN Passwords Version 2.0");
  theme.colour(c.INVERSE);
  s.say(2, 9, "[ SELECT VARN MODULE ]");

  theme.colour(c.WHITE);
  for (size_t r = 0; r < kVarn.size(); ++r) s.say(11 + static_cast<int>(r), 43, cp437_from_utf8(kVarn[r]));
  theme.colour(c.CYAN);
  for (size_t r = 0; r < kPasswords.size(); ++r) {
    s.say(19 + static_cast<int>(r), 2, cp437_from_utf8(kPasswords[r]));
  }

  paint_calendar(p, theme);

  theme.colour(c.INVERSE1);
  s.clear({24, 0, 24, 79});
  s.say(24, 1, "Esc (Exit)   F1 (Help)   Enter/Return (Select)");
  theme.colour(c.INVERSE);
  // Overwrites the same words in the key line: they begin 25 characters into the text placed at
  // column 1, so this column depends on that text.
  s.say(24, 26, "Enter/Return");
  theme.colour(c.WHITE);
}

}  // namespace varn
