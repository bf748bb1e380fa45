// Reading a Screen back as text, for tests and dumps: rows as UTF-8 (every
// cell through the glyph table) and attributes as hex, so a test compares
// pictures:
//
//   EXPECT_EQ(text_rows(screen, 2, 4, 10, 19),
//             Rows({"╔════════╗", "║        ║", "╚════════╝"}));
//   EXPECT_EQ(attr_hex(screen, 3, 10, 19), "1F1F1F1F1F1F1F1F1F1F");
//
// Column and row ranges are inclusive and clipped to the screen.
#pragma once

#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace varn {

using Rows = std::vector<std::string>;

// The cells of one row, columns col0..col1, as UTF-8.
std::string row_text(const Screen& screen, int row, int col0 = 0, int col1 = Screen::kCols - 1);
// Rows row0..row1 of the rectangle with columns col0..col1.
Rows text_rows(const Screen& screen, int row0, int row1, int col0 = 0,
               int col1 = Screen::kCols - 1);
// The attributes of columns col0..col1 of a row, two upper-case hex digits
// a cell.
std::string attr_hex(const Screen& screen, int row, int col0 = 0, int col1 = Screen::kCols - 1);
// The whole screen: 25 lines of UTF-8, trailing blanks cut, each ended by a
// line feed.
std::string screen_text(const Screen& screen);

}  // namespace varn
