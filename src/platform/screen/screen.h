// Screen: the 25x80 text screen as the program draws it. The Screen is the
// truth; a Terminal shows it. Every drawing operation writes cells in the
// current colour's standard attribute (say_enhanced and say_unselected use
// the other slots) and moves the cursor as the text screen does: after a
// write the cursor stands after the last character written.
//
// Text is single-byte code page 437; no byte is interpreted here except by
// console_out, which follows console rules (13 carriage return, 10 line feed
// with scrolling at the bottom row, 8 back one column, 7 bell).
//
// The screen counts its changes (generation()) so that a Terminal flushes
// only when something changed: a change is a cell, the cursor's place or its
// visibility made different. A write that leaves every cell and the cursor
// as they were is no change. The observer is told after every drawing
// operation, changed or not, so that the display can keep to one flush per
// frame while drawing goes on (a progress bar drawn once a record, which
// changes a few dozen times in a million).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/cell.h"
#include "platform/screen/colour_setting.h"

namespace varn {

enum class FrameStyle { single, double_line };

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  using Cells = std::array<Cell, kRows * kCols>;

  // A saved copy of a rectangle (or of the whole screen).
  struct Saved {
    Rect rect;
    std::vector<Cell> cells;
  };

  Screen();

  const Cell& at(int row, int col) const { return cells_[row * kCols + col]; }
  const Cells& cells() const { return cells_; }

  // Colour.
  const ColourSetting& colour() const { return colour_; }
  void set_colour(const ColourSetting& setting) { colour_ = setting; }
  // SETCOLOR: applies a specification, returns the previous setting as text.
  std::string set_colour(std::string_view spec);
  bool monochrome() const { return monochrome_; }
  void set_monochrome(bool on) { monochrome_ = on; }

  // Writing. Positions outside the screen are clipped; text longer than the
  // row is cut at column 79.
  void say(int row, int col, std::string_view text);
  void say_enhanced(int row, int col, std::string_view text);
  void say_unselected(int row, int col, std::string_view text);
  void say_attr(int row, int col, std::string_view text, Attribute attr);
  void say_here(std::string_view text);  // at the cursor, standard colour
  void put(int row, int col, Cell cell);

  // Blanks in the standard attribute; the cursor goes to the rectangle's
  // top-left corner.
  void clear(Rect rect);
  void clear_all() { clear({0, 0, kRows - 1, kCols - 1}); }
  void frame(Rect rect, FrameStyle style);  // draws the border only
  // Scrolls the rectangle's rows up by lines (down when negative); the rows
  // uncovered are blanks in the standard attribute; 0 clears the rectangle.
  void scroll(Rect rect, int lines);

  Saved save(Rect rect) const;
  Saved save_all() const { return save({0, 0, kRows - 1, kCols - 1}); }
  void restore(const Saved& saved);

  // Cursor: rows 0-24, columns 0-80 (80: just past the last column, after a
  // write that reached it; the terminal shows it on column 79).
  int row() const { return cursor_row_; }
  int col() const { return cursor_col_; }
  void move_cursor(int row, int col);
  bool cursor_visible() const { return cursor_visible_; }
  void set_cursor_visible(bool on);

  // Console text output at the cursor (see the class comment).
  void console_out(std::string_view bytes);
  void set_bell(std::function<void()> bell) { bell_ = std::move(bell); }

  // Change tracking: generation() moves with every change (see above).
  uint64_t generation() const { return generation_; }
  void set_observer(std::function<void()> changed) { observer_ = std::move(changed); }

 private:
  // Tells the observer that a drawing operation is done; a change when
  // changed.
  void touched(bool changed);
  // Sets the cell; true iff it was different.
  static bool set_cell(Cell& target, Cell cell);
  void newline();
  // Cursor move and bottom-row scroll without counting a change (the
  // operation that calls them counts once).
  void move_cursor_quietly(int row, int col);
  void scroll_up_quietly();

  Cells cells_;
  ColourSetting colour_;
  bool monochrome_ = false;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  uint64_t generation_ = 0;
  uint64_t scrolls_ = 0;  // bottom-row scrolls of console_out
  std::function<void()> observer_;
  std::function<void()> bell_;
};

}  // namespace varn
