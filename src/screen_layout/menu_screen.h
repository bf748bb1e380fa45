// HEADSCRN: the module-menu screen: the frame of the menu, the program's
// title, the word VARN and the word PASSWORDS in block letters, the key line
// and a calendar of the current month with today's cell marked (mark_today).
#pragma once

#include <string>

#include "platform/platform.h"
#include "session/theme.h"

namespace varn {

// One cell of the calendar grid: its week row (1 to 6, screen row 2 + row),
// its weekday column (0 Sunday to 6 Saturday, screen column 49 + 3 * column)
// and its text (the day right-aligned in two characters, or empty).
struct CalendarCell {
  int week_row = 1;
  int weekday = 0;
  std::string day_text;
};

// The calendar's title, "[" + month name + " " + four-digit year + "]", and
// the column it starts at so that it is centred in the 22 columns from 48
// (a half taken up to the next column).
std::string calendar_title(int year, int month);
int calendar_title_column(const std::string& title);

// Paints the whole module-menu screen; leaves the colour WHITE.
void draw_menu_screen(Platform& platform, const Theme& theme);

// FP: paints today's calendar cell in YELLOW, then makes INVERSE current.
void mark_today(Screen& screen, const Theme& theme, const CalendarCell& cell);

}  // namespace varn
