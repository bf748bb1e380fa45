/*
 * Keeps a grid of character cells, a cursor and the colour setting in force, and carries out the
 * drawing operations on them. Public operations note the old state, write through set_cell() or
 * copy whole rows, and finish in touched(), which counts at most one change per operation and then
 * calls the observer. The helpers whose names end in "quietly" alter the state without reporting
 * it, so whoever calls them must report the result. Cells lie row after row in one array, at row *
 * kCols + col, which is why each writer clips or checks its coordinates first.
 */
#include "platform/screen/screen.h"

#include <algorithm>
#include <cstring>

namespace varn {

namespace {

// Whole screens compared as bytes (a cell is two bytes without padding):
// a scroll compares the screen before and after it.
bool same_cells(const Screen::Cells& a, const Screen::Cells& b) {
  static_assert(sizeof(Cell) == 2);
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}


// Frame glyphs: top-left, top, top-right, right, bottom-right, bottom,
// bottom-left, left.
constexpr uint8_t kSingleFrame[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
constexpr uint8_t kDoubleFrame[8] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};

// The part of a rectangle that lies on the screen; empty when top > bottom
// or left > right afterwards.
Rect clip(Rect r) {
  // A rectangle wholly off the screen comes out inverted, which empty() detects: rows 30 to 40
  // become top 30, bottom 24.
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, Screen::kRows - 1);
  r.right = std::min(r.right, Screen::kCols - 1);
  return r;
}

bool empty(const Rect& r) { return r.top > r.bottom || r.left > r.right; }

}  // namespace

Screen::Screen() { cells_.fill(Cell{}); }

std::string Screen::set_colour(std::string_view spec) {
  // The old text must be taken before parse() replaces the setting. Cells already drawn keep their
  // attribute, so nothing is reported to touched() here.
  std::string previous = colour_.spec();
  colour_ = colour_.parse(spec, monochrome_);
  return previous;
}

void Screen::touched(bool changed) {
  // The count moves before the observer runs, so an observer that reads generation() sees the new
  // value.
  if (changed) ++generation_;
  if (observer_) observer_();
}

bool Screen::set_cell(Cell& target, Cell cell) {
  if (target == cell) return false;
  target = cell;
  return true;
}

void Screen::say(int row, int col, std::string_view text) {
  say_attr(row, col, text, colour_.standard());
}

void Screen::say_enhanced(int row, int col, std::string_view text) {
  say_attr(row, col, text, colour_.enhanced());
}

void Screen::say_unselected(int row, int col, std::string_view text) {
  say_attr(row, col, text, colour_.unselected());
}

void Screen::say_attr(int row, int col, std::string_view text, Attribute attr) {
  const int old_row = cursor_row_, old_col = cursor_col_;
  bool changed = false;
  // A row off the screen writes nothing, and the cursor is then clamped from the position given,
  // without adding the length of the text.
  if (row >= 0 && row < kRows) {
    // Columns are computed in 64 bits so that a huge text at a large column
    // cannot overflow.
    const int64_t end = static_cast<int64_t>(col) + static_cast<int64_t>(text.size());
    // A negative column cuts the start of the text: "HELLO" at column -3 has end 2, so columns 0
    // and 1 receive text[3] and text[4], "LO", and the cursor stops at column 2.
    const int first = std::max(col, 0);
    const int last = static_cast<int>(std::min<int64_t>(end, kCols));
    Cell* line = &cells_[row * kCols];
    for (int c = first; c < last; ++c) {
      // Without a branch: a bar drawn once a record mostly rewrites itself.
      const Cell cell{static_cast<uint8_t>(text[static_cast<size_t>(int64_t{c} - col)]), attr};
      changed |= !(line[c] == cell);
      line[c] = cell;
    }
    move_cursor_quietly(row, static_cast<int>(std::clamp<int64_t>(end, 0, kCols)));
  } else {
    move_cursor_quietly(row, col);
  }
  touched(changed || cursor_row_ != old_row || cursor_col_ != old_col);
}

// With the cursor at column 80 this writes nothing and the cursor stays there; unlike
// console_out(), it does not wrap to the next row.
void Screen::say_here(std::string_view text) { say(cursor_row_, cursor_col_, text); }

// Takes the attribute from the cell itself and leaves the cursor where it is.
void Screen::put(int row, int col, Cell cell) {
  if (row < 0 || row >= kRows || col < 0 || col >= kCols) return;
  touched(set_cell(cells_[row * kCols + col], cell));
}

void Screen::clear(Rect rect) {
  const Rect r = clip(rect);
  const Cell blank{' ', colour_.standard()};
  const int old_row = cursor_row_, old_col = cursor_col_;
  bool changed = false;
  if (!empty(r)) {
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int c = r.left; c <= r.right; ++c) changed |= set_cell(cells_[row * kCols + c], blank);
    }
  }
  // Clearing leaves the cursor at the rectangle's top-left corner, as the
  // text screen's clear commands do.
  move_cursor_quietly(rect.top, rect.left);
  touched(changed || cursor_row_ != old_row || cursor_col_ != old_col);
}

void Screen::frame(Rect rect, FrameStyle style) {
  const uint8_t* g = style == FrameStyle::single ? kSingleFrame : kDoubleFrame;
  const Attribute a = colour_.standard();
  bool changed = false;
  // Checks each cell by itself rather than clipping the rectangle, so a frame partly off the
  // screen loses that part of its border instead of having it drawn along the screen's edge.
  auto set = [&](int row, int col, uint8_t glyph) {
    if (row >= 0 && row < kRows && col >= 0 && col < kCols) {
      changed |= set_cell(cells_[row * kCols + col], Cell{glyph, a});
    }
  };
  if (rect.top > rect.bottom || rect.left > rect.right) return;
  for (int c = rect.left + 1; c < rect.right; ++c) {
    set(rect.top, c, g[1]);
    set(rect.bottom, c, g[5]);
  }
  for (int r = rect.top + 1; r < rect.bottom; ++r) {
    set(r, rect.left, g[7]);
    set(r, rect.right, g[3]);
  }
  set(rect.top, rect.left, g[0]);
  set(rect.top, rect.right, g[2]);
  set(rect.bottom, rect.right, g[4]);
  set(rect.bottom, rect.left, g[6]);
  touched(changed);
}

void Screen::scroll(Rect rect, int lines) {
  const Rect r = clip(rect);
  if (empty(r)) return;
  const int height = r.bottom - r.top + 1;
  const int width = r.right - r.left + 1;
  const Cell blank{' ', colour_.standard()};
  // Rows are copied in bulk without set_cell(), so a copy taken beforehand is the only way to tell
  // whether any cell ended up different.
  const Cells before = cells_;
  // Scrolling by the full height or more leaves no row to keep. Catching large negative values
  // here also means that -lines below cannot overflow.
  if (lines == 0 || lines >= height || lines <= -height) {
    for (int row = r.top; row <= r.bottom; ++row) {
      std::fill_n(&cells_[row * kCols + r.left], width, blank);
    }
  } else if (lines > 0) {
    // Works from the top down so that each source row is read before it is overwritten. Rows 5 to
    // 9 scrolled by 2: rows 5, 6, 7 take rows 7, 8, 9, then rows 8 and 9 are blanked.
    for (int row = r.top; row <= r.bottom - lines; ++row) {
      std::copy_n(&cells_[(row + lines) * kCols + r.left], width, &cells_[row * kCols + r.left]);
    }
    for (int row = r.bottom - lines + 1; row <= r.bottom; ++row) {
      std::fill_n(&cells_[row * kCols + r.left], width, blank);
    }
  } else {
    const int down = -lines;
    // Works from the bottom up for the same reason: with lines -2 on rows 5 to 9, row 9 takes row
    // 7, row 8 takes row 6, row 7 takes row 5.
    for (int row = r.bottom; row >= r.top + down; --row) {
      std::copy_n(&cells_[(row - down) * kCols + r.left], width, &cells_[row * kCols + r.left]);
    }
    for (int row = r.top; row < r.top + down; ++row) {
      std::fill_n(&cells_[row * kCols + r.left], width, blank);
    }
  }
  touched(!same_cells(cells_, before));
}

Screen::Saved Screen::save(Rect rect) const {
  Saved saved;
  // The clipped rectangle is what is stored, so that it matches the number of cells and passes the
  // bounds check in restore().
  saved.rect = clip(rect);
  if (empty(saved.rect)) return saved;
  const Rect& r = saved.rect;
  saved.cells.reserve(static_cast<size_t>(r.bottom - r.top + 1) * (r.right - r.left + 1));
  for (int row = r.top; row <= r.bottom; ++row) {
    saved.cells.insert(saved.cells.end(), &cells_[row * kCols + r.left],
                       &cells_[row * kCols + r.right] + 1);
  }
  return saved;
}

void Screen::restore(const Saved& saved) {
  const Rect& r = saved.rect;
  // Saved is an open struct, so its rectangle and cell count are checked before any indexing; a
  // mismatch leaves the screen untouched. The cursor and the colour are not part of it.
  if (empty(r) || r.top < 0 || r.left < 0 || r.bottom >= kRows || r.right >= kCols) return;
  const size_t width = r.right - r.left + 1;
  if (saved.cells.size() != width * (r.bottom - r.top + 1)) return;
  bool changed = false;
  for (int row = r.top; row <= r.bottom; ++row) {
    const Cell* from = &saved.cells[(row - r.top) * width];
    Cell* to = &cells_[row * kCols + r.left];
    if (std::equal(from, from + width, to)) continue;
    std::copy_n(from, width, to);
    changed = true;
  }
  touched(changed);
}

void Screen::move_cursor_quietly(int row, int col) {
  cursor_row_ = std::clamp(row, 0, kRows - 1);
  // Column 80 is allowed as a resting place but is no valid cell index: on row 24 it would lie
  // past the end of the array.
  cursor_col_ = std::clamp(col, 0, kCols);
}

void Screen::move_cursor(int row, int col) {
  const int old_row = cursor_row_, old_col = cursor_col_;
  move_cursor_quietly(row, col);
  touched(cursor_row_ != old_row || cursor_col_ != old_col);
}

void Screen::set_cursor_visible(bool on) {
  const bool changed = cursor_visible_ != on;
  cursor_visible_ = on;
  touched(changed);
}

// Moves down only and keeps the column; returning to column 0 is left to the caller or to byte 13.
void Screen::newline() {
  if (cursor_row_ < kRows - 1) {
    ++cursor_row_;
  } else {
    scroll_up_quietly();
  }
}

void Screen::scroll_up_quietly() {
  // The count lets console_out() notice a scroll, which moves cells without passing through
  // set_cell().
  ++scrolls_;
  std::copy(cells_.begin() + kCols, cells_.end(), cells_.begin());
  std::fill(cells_.end() - kCols, cells_.end(), Cell{' ', colour_.standard()});
}

void Screen::console_out(std::string_view bytes) {
  const Attribute attr = colour_.standard();
  const int old_row = cursor_row_, old_col = cursor_col_;
  const uint64_t scrolled = scrolls_;
  bool changed = false;
  for (char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    switch (b) {
      case 13: cursor_col_ = 0; break;
      case 10: newline(); break;
      case 8:
        // Stops at column 0: it neither erases a cell nor goes back to the previous row.
        if (cursor_col_ > 0) --cursor_col_;
        break;
      case 7:
        if (bell_) bell_();
        break;
      default:
        // A cursor left past the last column by an earlier write goes on at
        // the start of the next row.
        if (cursor_col_ >= kCols) {
          cursor_col_ = 0;
          newline();
        }
        // A character written at row 24, column 79 is scrolled at once, so it ends up on row 23
        // with the cursor at row 24, column 0.
        changed |= set_cell(cells_[cursor_row_ * kCols + cursor_col_], Cell{b, attr});
        // Writing the last column moves straight on to the next row, as the
        // console does, scrolling when that was the bottom row.
        if (++cursor_col_ >= kCols) {
          cursor_col_ = 0;
          newline();
        }
        break;
    }
  }
  touched(changed || scrolls_ != scrolled || cursor_row_ != old_row || cursor_col_ != old_col);
}

}  // namespace varn
