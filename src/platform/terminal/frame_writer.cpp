#include "platform/terminal/frame_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "platform/screen/cp437.h"

namespace varn {

namespace {

constexpr int kRows = Screen::kRows;
constexpr int kCols = Screen::kCols;
// Unchanged cells between two changed ones are written again, rather than
// the cursor moved over them, up to this many (a cursor address takes 6 to
// 8 bytes).
constexpr int kLongestGap = 6;

}  // namespace

FrameWriter::FrameWriter(Codes codes) : codes_(std::move(codes)) {
  for (int b = 0; b < 256; ++b) {
    Glyph& g = glyphs_[b];
    const auto byte = static_cast<uint8_t>(b);
    std::string text;
    if (codes_.glyphs == Glyphs::utf8) {
      append_utf8(text, cp437_display(byte));
    } else {
      const char line = codes_.glyphs == Glyphs::line_drawing ? cp437_line_drawing(byte) : 0;
      const char drawn = line != 0 ? codes_.line_chars[static_cast<unsigned char>(line) & 0x7F] : 0;
      g.line = drawn != 0;
      text = g.line ? drawn : cp437_ascii_fallback(byte);
    }
    g.length = static_cast<uint8_t>(text.size());
    for (size_t i = 0; i < text.size() && i < sizeof g.bytes; ++i) g.bytes[i] = text[i];
  }
  for (int a = 0; a < 256; ++a) blank_[a] = codes_.blank && codes_.blank(static_cast<Attribute>(a));
}

void FrameWriter::invalidate() {
  valid_ = false;
  cursor_visible_ = -1;
}

const std::string& FrameWriter::attribute(Attribute a) {
  if (!attribute_made_[a]) {
    attributes_[a] = codes_.attribute(a);
    attribute_made_[a] = true;
  }
  return attributes_[a];
}

void FrameWriter::move(std::string& out, int row, int col) {
  if (codes_.ansi_move) {
    // ESC [ row ; col H, counted from 1: made here, without the terminal's
    // parameter language.
    char text[24] = {'\033', '['};
    char* p = std::to_chars(text + 2, text + 10, row + 1).ptr;
    *p++ = ';';
    p = std::to_chars(p, p + 8, col + 1).ptr;
    *p++ = 'H';
    out.append(text, static_cast<size_t>(p - text));
    return;
  }
  if (moves_.empty()) moves_.resize(kRows * kCols);
  std::string& m = moves_[row * kCols + col];
  if (m.empty()) m = codes_.move_to(row, col);
  out += m;
}

void FrameWriter::put_cell(std::string& out, const Cell& cell) {
  if (cell.attr != attr_) {
    out += attribute(cell.attr);
    attr_ = cell.attr;
    line_drawing_ = false;  // the reset of the attributes ends it too
  }
  const Glyph& g = glyphs_[blank_[cell.attr] ? ' ' : cell.glyph];
  if (g.line != line_drawing_) {
    out += g.line ? codes_.line_drawing_on : codes_.line_drawing_off;
    line_drawing_ = g.line;
  }
  out.append(g.bytes, g.length);
}

const std::string& FrameWriter::update(const Screen::Cells& cells, int row, int col,
                                       bool cursor_visible) {
  std::string& out = out_;
  out.clear();
  bool all = !valid_;
  if (all) {
    row_ = col_ = -1;
    line_drawing_ = false;
    valid_ = true;
    if (codes_.clear_in_attribute) {
      // Cleared in the attribute most blanks of the frame have, the terminal
      // shows them already.
      std::array<int, 256> blanks{};
      for (const Cell& cell : cells) {
        if (cell.glyph == ' ' || blank_[cell.attr]) ++blanks[cell.attr];
      }
      const Cell blank{' ', static_cast<Attribute>(std::max_element(blanks.begin(), blanks.end()) - blanks.begin())};
      out += attribute(blank.attr);
      out += codes_.clear;
      attr_ = blank.attr;
      shown_.fill(blank);
      all = false;
    } else {
      out += codes_.normal;
      out += codes_.clear;
      attr_ = -1;
    }
  }
  for (int r = 0; r < kRows; ++r) {
    const Cell* now = &cells[r * kCols];
    Cell* was = &shown_[r * kCols];
    if (!all && std::memcmp(now, was, kCols * sizeof(Cell)) == 0) continue;
    int c = 0;
    const int end = (r == kRows - 1 && !codes_.last_cell_safe) ? kCols - 1 : kCols;
    while (c < end) {
      if (!all && now[c] == was[c]) {
        ++c;
        continue;
      }
      // A run of changes from c: it goes on over short unchanged stretches.
      int stop = c + 1;
      for (int k = stop; k < end; ++k) {
        if (all || !(now[k] == was[k])) {
          stop = k + 1;
        } else if (k - stop >= kLongestGap) {
          break;
        }
      }
      if (row_ != r || col_ != c) move(out, r, c);
      for (int k = c; k < stop; ++k) {
        put_cell(out, now[k]);
        was[k] = now[k];
      }
      row_ = r;
      col_ = stop;
      // After the last column the terminal's wrap rules decide where the
      // cursor is.
      if (col_ >= kCols) row_ = col_ = -1;
      c = stop;
    }
  }
  if (line_drawing_) {
    out += codes_.line_drawing_off;
    line_drawing_ = false;
  }
  const int wanted = cursor_visible ? 1 : 0;
  if (row_ != row || col_ != col) {
    move(out, row, col);
    row_ = row;
    col_ = col;
  }
  if (wanted != cursor_visible_) {
    out += cursor_visible ? codes_.show_cursor : codes_.hide_cursor;
    cursor_visible_ = wanted;
  }
  return out;
}

}  // namespace varn
