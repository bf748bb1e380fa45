#include "widgets/option_box.h"

#include <algorithm>

#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"

namespace varn {

namespace {

class OptionBoxRun {
 public:
  OptionBoxRun(Screen& screen, Keyboard& keyboard, const OptionBox& box, int line)
      : screen_(screen),
        keyboard_(keyboard),
        box_(box),
        count_(static_cast<int>(box.items.size())),
        rows_(std::max(1, box.rect.bottom - box.rect.top + 1)),
        width_(std::max(0, box.rect.right - box.rect.left + 1)),
        line_(line) {}

  int run() {
    if (count_ == 0) return 0;
    Screen& screen = screen_;
    const bool cursor_was_visible = screen.cursor_visible();
    screen.set_cursor_visible(false);

    current_ = std::clamp(box_.initial, 1, count_);
    // The highlight's entry stands on window_row unless there are not enough
    // entries above it, or too few after it to fill the window: then the
    // window shows the last rows' worth of entries.
    int row = std::clamp(box_.window_row, 0, std::min(rows_ - 1, current_ - 1));
    first_ = current_ - row;
    if (first_ + rows_ - 1 > count_) first_ = std::max(1, count_ - rows_ + 1);
    if (!selectable(current_)) {
      int next = find(current_, +1);
      if (next == 0) next = find(current_, -1);
      if (next == 0) {
        // Nothing may be chosen: show the entries and leave.
        current_ = 0;
        paint();
        screen.set_cursor_visible(cursor_was_visible);
        return 0;
      }
      move_to(next);
    }

    int result = -1;
    while (result < 0) {
      paint();
      int key;
      {
        WaitScope wait(keyboard_, {"ACHOICE", line_, ""});
        key = keyboard_.read_key();
      }
      switch (key) {
        case key::kEnter: result = current_; break;
        case key::kEscape:
        case key::kLeft:
        case key::kRight: result = 0; break;
        case key::kUp: move_to(find(current_ - 1, -1)); break;
        case key::kDown: move_to(find(current_ + 1, +1)); break;
        case key::kHome:
        case key::kCtrlPgUp: move_to(find(1, +1)); break;
        case key::kEnd:
        case key::kCtrlPgDn: move_to(find(count_, -1)); break;
        case key::kCtrlHome: move_to(find_within(first_, +1)); break;
        case key::kCtrlEnd: move_to(find_within(std::min(count_, first_ + rows_ - 1), -1)); break;
        case key::kPgDn: page(+1); break;
        case key::kPgUp: page(-1); break;
        default:
          if (key >= 32 && key <= 255) move_to(find_letter(static_cast<char>(ascii_upper(key))));
          break;
      }
    }
    paint();
    screen.set_cursor_visible(cursor_was_visible);
    return result;
  }

 private:
  bool selectable(int entry) const {
    size_t i = static_cast<size_t>(entry - 1);
    return i >= box_.selectable.size() || box_.selectable[i];
  }

  // The first selectable entry from entry on in the direction, or 0.
  int find(int entry, int step) const {
    for (; entry >= 1 && entry <= count_; entry += step)
      if (selectable(entry)) return entry;
    return 0;
  }
  // The same, without leaving the window.
  int find_within(int entry, int step) const {
    int last = std::min(count_, first_ + rows_ - 1);
    for (; entry >= first_ && entry <= last; entry += step)
      if (selectable(entry)) return entry;
    return 0;
  }

  // The next selectable entry after the highlight that begins with letter,
  // going round from the last entry to the first.
  int find_letter(char letter) const {
    for (int k = 1; k <= count_; ++k) {
      int entry = (current_ - 1 + k) % count_ + 1;
      const std::string& text = box_.items[entry - 1];
      if (!text.empty() && ascii_upper(text[0]) == letter && selectable(entry))
        return entry;
    }
    return 0;
  }

  // Moves the highlight, scrolling the window as little as needed.
  void move_to(int entry) {
    if (entry == 0) return;
    current_ = entry;
    if (current_ < first_) first_ = current_;
    if (current_ > first_ + rows_ - 1) first_ = current_ - rows_ + 1;
  }

  // PgDn/PgUp: the window and the highlight move by a window's height,
  // stopping at the first and last entries.
  void page(int direction) {
    int max_first = std::max(1, count_ - rows_ + 1);
    int target = std::clamp(current_ + direction * rows_, 1, count_);
    first_ = std::clamp(first_ + direction * rows_, 1, max_first);
    int entry = find(target, direction);
    if (entry == 0) entry = find(target, -direction);
    move_to(entry == 0 ? current_ : entry);
  }

  void paint() {
    Screen& screen = screen_;
    const ColourSetting& colour = screen.colour();
    for (int r = 0; r < rows_; ++r) {
      int entry = first_ + r;
      std::string text;
      Attribute attr = colour.standard();
      if (entry <= count_) {
        text = box_.items[entry - 1].substr(0, width_);
        if (entry == current_) attr = colour.enhanced();
        else if (!selectable(entry)) attr = colour.unselected();
      }
      text.resize(width_, ' ');
      screen.say_attr(box_.rect.top + r, box_.rect.left, text, attr);
    }
    if (current_ > 0) screen.move_cursor(box_.rect.top + current_ - first_, box_.rect.left);
  }

  Screen& screen_;
  Keyboard& keyboard_;
  const OptionBox& box_;
  const int count_, rows_, width_;
  const int line_;
  int current_ = 1, first_ = 1;
};

}  // namespace

int achoice(Screen& screen, Keyboard& keyboard, const OptionBox& box, Where where) {
  return OptionBoxRun(screen, keyboard, box, static_cast<int>(where.line())).run();
}

}  // namespace varn
