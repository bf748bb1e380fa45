/*
 * Shows the records of a RowSource as a table in a rectangle and lets keys move a highlight over
 * its cells. run() loops: it paints, reports a failed move or idleness to the user function, reads
 * a key and hands it to move(). Vertical moves shift the source's record pointer first; then
 * step() scrolls window_, a cached copy of the rows shown, or reload() refills it. Painting reads
 * only that cache, so row_ must stay the place of the source's current record in it, which
 * answer() checks after each call of the user function.
 */
#include "widgets/table_browse.h"

#include <algorithm>

#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"

namespace varn {

namespace {

class Browse {
 public:
  Browse(Screen& screen, Keyboard& keyboard, RowSource& source, const TableBrowse& browse,
         Where where)
      : screen_(screen), keyboard_(keyboard), source_(source), browse_(browse), where_(where) {}

  void run() {
    if (!source_.open()) return;
    set_up_columns();
    // A pointer past the last record has no row to show, so the browse starts on the last record.
    if (source_.at_end() && source_.count() > 0) source_.go_bottom(where_);
    reload();

    for (;;) {
      paint();
      // A failed move is reported after the paint, so the user function finds the screen up to
      // date. hit_ is cleared first so that it is told once, and the loop then paints again
      // because the answer may have changed the window.
      if (hit_ != 0) {
        int mode = hit_;
        hit_ = 0;
        if (!answer(call(mode))) return;
        continue;
      }
      // The idle call is made only when no key is waiting, so keys typed ahead are worked off
      // without it.
      if (keyboard_.next_key() == 0) {
        if (!answer(call(empty() ? BrowseMode::no_records : BrowseMode::idle))) return;
        paint();
      }
      int key;
      {
        WaitScope wait(keyboard_, {"DBEDIT", static_cast<int>(where_.line()), ""});
        key = keyboard_.read_key();
      }
      // A hot key's procedure may have left another work area selected.
      reselect();
      if (move(key)) continue;
      // With a user function, Escape and Enter do not end the browse by themselves; they are
      // passed on as other keys and the answer decides.
      if (browse_.user_function) {
        if (!answer(call(BrowseMode::other_key))) return;
      } else if (key == key::kEscape || key == key::kEnter) {
        return;
      }
    }
  }

 private:
  struct Column {
    std::string heading;
    int field = -1;  // -1: no such field, shown blank
    int width = 0;
  };
  // One record of the window: its number and every column's text.
  struct Row {
    // Compared with the source's position() to tell whether the cached window still matches the
    // pointer.
    uint32_t recno = 0;
    std::vector<std::string> cells;
  };

  // Fixes the columns and the number of data rows once, before the first reload(), which needs
  // both.
  void set_up_columns() {
    std::vector<std::string> names = browse_.columns;
    if (names.empty())
      for (int i = 0; i < source_.column_count(); ++i) names.push_back(source_.column_name(i));
    const int window_width = std::max(1, browse_.rect.right - browse_.rect.left + 1);
    for (const std::string& name : names) {
      Column c;
      c.heading = name;
      // A name the table lacks is a run-time error; when its procedure lets
      // the program go on, the column stays blank.
      c.field = source_.find_column(name, where_);
      int data = c.field < 0 ? 0 : source_.column_width(c.field);
      // Wide enough for heading and data but never wider than the window: heading "CITY" with 20
      // columns of data in a window of 15 gives 15.
      c.width = std::min(window_width, std::max(static_cast<int>(name.size()), data));
      columns_.push_back(std::move(c));
    }
    // The heading line is always there, each separator line only when it is set. A rectangle of 10
    // rows with both separators leaves 10 - 3 = 7 for data.
    int fixed = 1 + (browse_.heading_separator.empty() ? 0 : 1) +
                (browse_.footing_separator.empty() ? 0 : 1);
    rows_ = std::max(1, browse_.rect.bottom - browse_.rect.top + 1 - fixed);
  }

  bool empty() const { return source_.count() == 0; }

  void reselect() { source_.reselect(); }

  // Tells the user function the column from 1, or 0 when there are none. Without a user function
  // the answer is 1. The source is selected again before anything else reads from it.
  int call(int mode) {
    int column = columns_.empty() ? 0 : current_col_ + 1;
    int result = browse_.user_function ? browse_.user_function(mode, column) : 1;
    reselect();
    return result;
  }

  // Acts on the user function's answer; false ends the browse.
  bool answer(int result) {
    if (result == BrowseAnswer::end) return false;
    if (result == BrowseAnswer::reread) {
      source_.reread(where_);
      if (source_.at_end() && source_.count() > 0) source_.go_bottom(where_);
      reload();
      return true;
    }
    // The user function may have moved the record pointer.
    if (!source_.open()) return false;
    if (source_.at_end() && !empty()) source_.go_bottom(where_);
    // Refills only when the cache no longer fits the pointer. The test of row_ against the
    // window's size comes first because it guards the index after it.
    if (empty() ? !window_.empty()
                : (row_ >= static_cast<int>(window_.size()) ||
                   window_[row_].recno != source_.position()))
      reload();
    return true;
  }

  // Copies the record under the pointer without moving it; cells keeps the order of columns_, and
  // an unknown field gives an empty text.
  Row read_row() {
    Row row;
    row.recno = source_.position();
    row.cells.reserve(columns_.size());
    for (const Column& c : columns_)
      row.cells.push_back(c.field < 0 ? std::string() : source_.cell(c.field));
    return row;
  }

  // Reads the window afresh around the current record, which stays on its
  // row unless there are too few records before it, or after it to fill
  // the window. Costs a window's worth of skips, whatever the table's size.
  void reload() {
    window_.clear();
    if (empty()) {
      row_ = 0;
      return;
    }
    // The skips below move the pointer, so its record is kept here and gone back to at the end.
    const uint32_t current = source_.position();
    int back = 0;
    bool at_first = false;
    // Walks up as many records as there are rows above the highlight. With row_ 3 but only one
    // record before the current one, back ends at 1 and the highlight moves up to row 1.
    while (back < row_) {
      source_.skip(-1, where_);
      if (source_.at_start()) {
        at_first = true;
        break;
      }
      ++back;
    }
    row_ = back;
    const uint32_t top = source_.position();
    while (static_cast<int>(window_.size()) < rows_ && !source_.at_end()) {
      window_.push_back(read_row());
      source_.skip(1, where_);
    }
    // Too few records followed, so earlier ones are put in front, each pushing the highlight down
    // a row. With 10 records, 5 rows, record 9 current and row_ 1, the first pass reads 8 to 10;
    // then 7 and 6 are added and row_ becomes 3. When the walk up already met the first record
    // there is nothing to add.
    if (static_cast<int>(window_.size()) < rows_ && !at_first) {
      source_.go_to(top, where_);
      while (static_cast<int>(window_.size()) < rows_) {
        source_.skip(-1, where_);
        if (source_.at_start()) break;
        window_.insert(window_.begin(), read_row());
        ++row_;
      }
    }
    source_.go_to(current, where_);
  }

  // After the pointer moved one record: the window follows, scrolling by a
  // row at its edges.
  void step(int direction) {
    const uint32_t current = source_.position();
    const int last_row = static_cast<int>(window_.size()) - 1;
    if (direction > 0) {
      // The next record is already cached, so only the highlight moves and nothing is read.
      if (row_ < last_row && window_[row_ + 1].recno == current) {
        ++row_;
        return;
      }
      // At the bottom edge the new record is appended, and the top row is dropped only if the
      // window is now too long.
      if (row_ == last_row) {
        window_.push_back(read_row());
        if (static_cast<int>(window_.size()) > rows_) window_.erase(window_.begin());
        row_ = static_cast<int>(window_.size()) - 1;
        return;
      }
    } else {
      if (row_ > 0 && window_[row_ - 1].recno == current) {
        --row_;
        return;
      }
      if (row_ == 0) {
        window_.insert(window_.begin(), read_row());
        if (static_cast<int>(window_.size()) > rows_) window_.pop_back();
        return;
      }
    }
    // The neighbour in the cache is another record than the one the pointer reached, so the cache
    // is out of date: the row is kept as close as possible and everything read again.
    row_ = std::clamp(row_ + direction, 0, rows_ - 1);
    reload();
  }

  // The moving keys; false for a key the browse does not handle.
  bool move(int key) {
    switch (key) {
      case key::kUp:
      case key::kDown:
      case key::kPgUp:
      case key::kPgDn:
      case key::kCtrlPgUp:
      case key::kCtrlPgDn:
        // In an empty table the key still counts as handled, so it is not passed to the user
        // function.
        if (!empty()) move_vertically(key);
        return true;
      case key::kLeft:
        // The decrement happens inside the test; the view follows when the highlight passes its
        // left edge.
        if (current_col_ > 0 && --current_col_ < left_col_) left_col_ = current_col_;
        return true;
      case key::kRight:
        if (current_col_ + 1 < column_count()) {
          // The view then scrolls until the new column shows. This ends because last_visible() is
          // never less than left_col_.
          ++current_col_;
          while (current_col_ > last_visible()) ++left_col_;
        }
        return true;
      case key::kHome:
        current_col_ = left_col_;
        return true;
      case key::kEnd:
        current_col_ = last_visible();
        return true;
      case key::kCtrlHome:
        current_col_ = left_col_ = 0;
        return true;
      case key::kCtrlEnd:
        current_col_ = std::max(0, column_count() - 1);
        while (current_col_ > last_visible()) ++left_col_;
        return true;
      case key::kCtrlLeft:
        if (left_col_ > 0) {
          --left_col_;
          // Scrolling back may push the highlighted column off the right edge, so the highlight is
          // pulled in to the last one that shows.
          current_col_ = std::min(current_col_, last_visible());
        }
        return true;
      case key::kCtrlRight:
        if (last_visible() + 1 < column_count()) {
          ++left_col_;
          current_col_ = std::max(current_col_, left_col_);
        }
        return true;
      default:
        return false;
    }
  }

  void move_vertically(int key) {
    switch (key) {
      case key::kDown:
        source_.skip(1, where_);
        if (source_.at_end()) {
          // Steps back from past the end to the last record, so that the window has a current
          // record again.
          source_.skip(-1, where_);
          hit_ = BrowseMode::past_last;
          // The highlight normally stays put; a refill is needed only if the pointer now stands on
          // another record than the cached one.
          if (window_.empty() || window_[row_].recno != source_.position()) reload();
          return;
        }
        step(+1);
        return;
      case key::kUp:
        source_.skip(-1, where_);
        if (source_.at_start()) {
          hit_ = BrowseMode::before_first;
          if (window_.empty() || window_[row_].recno != source_.position()) reload();
          return;
        }
        step(-1);
        return;
      case key::kPgDn:
        // A single skip first tells whether there is a next record at all: only if there is none
        // does the key count as a failed move.
        source_.skip(1, where_);
        if (source_.at_end()) {
          source_.skip(-1, where_);
          hit_ = BrowseMode::past_last;
        } else {
          // The rest of the page: with 5 rows, record 3 leads to 3 + 1 + 4 = 8. Running past the
          // end here is no failed move; the last record is shown on the bottom row instead.
          if (rows_ > 1) source_.skip(rows_ - 1, where_);
          if (source_.at_end()) {
            source_.go_bottom(where_);
            row_ = rows_ - 1;
          }
        }
        reload();
        return;
      case key::kPgUp:
        source_.skip(-1, where_);
        if (source_.at_start()) {
          hit_ = BrowseMode::before_first;
        } else {
          // Mirrors PgDn: meeting the start partway is no failed move, and the highlight goes to
          // the top row.
          if (rows_ > 1) source_.skip(-(rows_ - 1), where_);
          if (source_.at_start()) row_ = 0;
        }
        reload();
        return;
      case key::kCtrlPgUp:
        source_.go_top(where_);
        // row_ is set before reload(), which takes it as the row wanted for the current record.
        row_ = 0;
        reload();
        return;
      case key::kCtrlPgDn:
        source_.go_bottom(where_);
        // Asks for the bottom row; in a table shorter than the window reload() lowers it to the
        // records there are.
        row_ = rows_ - 1;
        reload();
        return;
    }
  }

  int column_count() const { return static_cast<int>(columns_.size()); }
  int separator_width() const { return static_cast<int>(browse_.column_separator.size()); }

  // The last column that fits from left_col_ on; the first always shows,
  // cut to the window when it is wider.
  int last_visible() const {
    if (columns_.empty()) return 0;
    const int width = browse_.rect.right - browse_.rect.left + 1;
    // With a width of 20, a separator of 1 and three columns of 8, used goes 8, 17, 26, so the
    // second column is the last that fits.
    int used = columns_[left_col_].width;
    int last = left_col_;
    for (int i = left_col_ + 1; i < column_count(); ++i) {
      used += separator_width() + columns_[i].width;
      if (used > width) break;
      last = i;
    }
    return last;
  }

  // A separator line: its first character fills the line; where columns
  // meet, the whole separator stands centred on the column separator, so
  // that its middle character joins the columns.
  void paint_line(int row, const std::string& separator, int last) {
    Screen& screen = screen_;
    const Rect& r = browse_.rect;
    const int width = r.right - r.left + 1;
    const Attribute attr = screen.colour().standard();
    std::string line(static_cast<size_t>(width), separator.front());
    int x = 0;
    for (int i = left_col_; i <= last; ++i) {
      x += columns_[i].width;
      if (i == last) break;
      // A separator longer than the column separator reaches into the columns on both sides: 3
      // characters over 1 give (1 - 3) / 2 = -1, so it starts one place early. Characters that
      // would fall outside the line are left out below.
      int at = x + (separator_width() - static_cast<int>(separator.size())) / 2;
      for (size_t k = 0; k < separator.size(); ++k) {
        int pos = at + static_cast<int>(k);
        if (pos >= 0 && pos < width) line[static_cast<size_t>(pos)] = separator[k];
      }
      x += separator_width();
    }
    screen.say_attr(row, r.left, line, attr);
  }

  void paint() {
    Screen& screen = screen_;
    const Rect& r = browse_.rect;
    const int width = r.right - r.left + 1;
    if (width <= 0) return;
    const Attribute standard = screen.colour().standard();
    const Attribute enhanced = screen.colour().enhanced();
    const int last = last_visible();
    const std::string blank_separator(static_cast<size_t>(separator_width()), ' ');

    // The headings, with blanks where the columns meet.
    std::string line;
    for (int i = left_col_; i <= last && !columns_.empty(); ++i) {
      if (i > left_col_) line += blank_separator;
      line += padded(columns_[i].heading, columns_[i].width);
    }
    screen.say_attr(r.top, r.left, padded(line, width), standard);

    int row = r.top + 1;
    if (!browse_.heading_separator.empty()) paint_line(row++, browse_.heading_separator, last);

    int cursor_col = r.left;
    const int first_data_row = row;
    for (int k = 0; k < rows_; ++k, ++row) {
      // Rows below the last cached record have no data and are painted blank, which wipes what
      // stood there before.
      const Row* data = k < static_cast<int>(window_.size()) ? &window_[k] : nullptr;
      int x = r.left;
      for (int i = left_col_; i <= last && !columns_.empty(); ++i) {
        if (i > left_col_) {
          screen.say_attr(row, x, browse_.column_separator.substr(0, r.right - x + 1), standard);
          x += separator_width();
        }
        const Column& c = columns_[i];
        // Without records no cell is current, so nothing is highlighted and the cursor rests at
        // the left of the first data row.
        const bool current = data && k == row_ && i == current_col_;
        if (current) cursor_col = x;
        std::string cell = padded(data ? std::string_view(data->cells[i]) : std::string_view(), c.width);
        screen.say_attr(row, x, cell.substr(0, std::max(0, r.right - x + 1)),
                        current ? enhanced : standard);
        x += c.width;
      }
      // Clears the space right of the last column, where wider columns may have stood before a
      // sideways scroll.
      if (x <= r.right) screen.say_attr(row, x, std::string(r.right - x + 1, ' '), standard);
    }
    if (!browse_.footing_separator.empty()) paint_line(row, browse_.footing_separator, last);
    screen.move_cursor(first_data_row + row_, cursor_col);
  }

  Screen& screen_;
  Keyboard& keyboard_;
  RowSource& source_;
  const TableBrowse& browse_;
  const Where where_;
  std::vector<Column> columns_;
  int rows_ = 1;
  std::vector<Row> window_;
  int row_ = 0;  // the current record's row in the window
  // Indexes from 0 into columns_; the moving keys keep current_col_ between left_col_ and
  // last_visible().
  int current_col_ = 0, left_col_ = 0;
  int hit_ = 0;  // BrowseMode::before_first or BrowseMode::past_last after a move that could not be made
};

}  // namespace

// The Browse object lives only for this call, as it holds references to the arguments. It returns
// nothing: the source's pointer is left where the browse ended.
void dbedit(Screen& screen, Keyboard& keyboard, RowSource& source, const TableBrowse& browse,
            Where where) {
  Browse(screen, keyboard, source, browse, where).run();
}

}  // namespace varn
