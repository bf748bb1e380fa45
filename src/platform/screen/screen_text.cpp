/*
 * Copies cells out of a Screen as strings without changing it; text_rows() and screen_text() both
 * build on row_text(), which turns each glyph into UTF-8.
 */
#include "platform/screen/screen_text.h"

#include <algorithm>

#include "platform/screen/cp437.h"

namespace varn {

std::string row_text(const Screen& screen, int row, int col0, int col1) {
  std::string out;
  if (row < 0 || row >= Screen::kRows) return out;
  col0 = std::max(col0, 0);
  col1 = std::min(col1, Screen::kCols - 1);
  for (int c = col0; c <= col1; ++c) append_utf8(out, cp437_display(screen.at(row, c).glyph));
  return out;
}

Rows text_rows(const Screen& screen, int row0, int row1, int col0, int col1) {
  Rows rows;
  // Rows off the screen are left out, not returned as empty strings, so the result can be shorter
  // than the range asked for.
  for (int r = std::max(row0, 0); r <= std::min(row1, Screen::kRows - 1); ++r) {
    rows.push_back(row_text(screen, r, col0, col1));
  }
  return rows;
}

std::string attr_hex(const Screen& screen, int row, int col0, int col1) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  if (row < 0 || row >= Screen::kRows) return out;
  for (int c = std::max(col0, 0); c <= std::min(col1, Screen::kCols - 1); ++c) {
    const Attribute a = screen.at(row, c).attr;
    out += kHex[a >> 4];
    out += kHex[a & 15];
  }
  return out;
}

std::string screen_text(const Screen& screen) {
  std::string out;
  for (int r = 0; r < Screen::kRows; ++r) {
    std::string line = row_text(screen, r);
    // For a row of blanks the search returns npos, and npos + 1 wraps to 0, so the whole line is
    // erased and only the line feed remains.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace varn
