#include "widgets/memo_editor.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/keyboard/key_codes.h"

namespace varn {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kSoftReturn = '\x8D';

// The text as the user's lines (paragraphs), without their CR LF.
std::vector<std::string> paragraphs_of(std::string_view text, int tab_width) {
  std::vector<std::string> out(1);
  const size_t tab = static_cast<size_t>(std::max(1, tab_width));
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool pair = i + 1 < text.size() && text[i + 1] == kLineFeed;
    if (c == kCarriageReturn && pair) {
      out.emplace_back();
      ++i;
    } else if (c == kSoftReturn && pair) {
      // A wrap point another editor stored: the words it separated stay
      // apart, and the line is wrapped again as this window shows it.
      std::string& p = out.back();
      const char next = i + 2 < text.size() ? text[i + 2] : ' ';
      if (!p.empty() && p.back() != ' ' && next != ' ' && next != kCarriageReturn) p += ' ';
      ++i;
    } else if (c == '\t') {
      std::string& p = out.back();
      p.append(tab - p.size() % tab, ' ');
    } else {
      out.back() += c;
    }
  }
  return out;
}

// One line as shown: characters [start, end) of a paragraph.
struct Line {
  int para = 0;
  int start = 0;
  int end = 0;
  bool last = true;  // the paragraph's last line
};

// Word wrap: a line breaks after its last blank within the line length, or
// at the line length when it holds no blank.
void wrap(const std::string& p, int para, int width, std::vector<Line>& out) {
  const int n = static_cast<int>(p.size());
  int pos = 0;
  while (n - pos > width) {
    int brk = pos + width;
    for (int i = pos + width - 1; i > pos; --i) {
      if (p[static_cast<size_t>(i)] == ' ') {
        brk = i + 1;
        break;
      }
    }
    out.push_back({para, pos, brk, false});
    pos = brk;
  }
  out.push_back({para, pos, n, true});
}

class MemoEditRun {
 public:
  MemoEditRun(Screen& screen, Keyboard& keyboard, const MemoEdit& edit)
      : screen_(screen),
        keyboard_(keyboard),
        edit_(edit),
        rows_(std::max(1, edit.rect.bottom - edit.rect.top + 1)),
        cols_(std::max(1, edit.rect.right - edit.rect.left + 1)),
        width_(edit.line_length > 0 ? edit.line_length : std::max(1, cols_ - 1)),
        tab_(std::max(1, edit.tab_width)),
        paras_(paragraphs_of(edit.text, edit.tab_width)) {}

  std::string run() {
    set_changed(false);
    paint();
    if (edit_.user_function) call(MemoMode::start);
    for (;;) {
      paint();
      int key;
      {
        WaitScope wait(keyboard_, {"MEMOEDIT", 0, ""});
        key = keyboard_.read_key();
      }
      if (handles(key)) {
        act(key);
        if (edit_.user_function && keyboard_.next_key() == 0) {
          paint();
          call(MemoMode::idle);
        }
        continue;
      }
      if (edit_.user_function) {
        paint();
        const int answer = call(changed_ ? MemoMode::altered : MemoMode::unaltered);
        if (answer == MemoAnswer::ignore_key) continue;
        if (answer == MemoAnswer::insert_key) {
          if (edit_.editable && key >= 32 && key <= 255) type(static_cast<char>(key));
          continue;
        }
        if (answer >= 1 && answer <= 31) {
          key = answer;
          if (handles(key)) {
            act(key);
            continue;
          }
        }
      }
      if (std::optional<std::string> result = end_by(key)) return *result;
    }
  }

 private:
  // Keys the editor acts on without asking the user function.
  bool handles(int key) const {
    switch (key) {
      case key::kUp: case key::kDown: case key::kLeft: case key::kRight:
      case key::kHome: case key::kEnd: case key::kPgUp: case key::kPgDn:
      case key::kCtrlLeft: case key::kCtrlRight: case key::kCtrlHome:
      case key::kCtrlPgUp: case key::kCtrlPgDn:
        return true;
      case key::kEnter: case key::kBackspace: case key::kDel: case key::kTab:
      case key::kCtrlY:
        return edit_.editable;
      default:
        return edit_.editable && key >= 32 && key <= 255;
    }
  }

  // The keys that end the editor, and Ins. Returns the result when it ends.
  std::optional<std::string> end_by(int key) {
    switch (key) {
      case key::kCtrlW: return changed_ ? joined() : edit_.text;
      case key::kEscape: return edit_.text;
      case key::kIns: insert_ = !insert_; return std::nullopt;
      default: return std::nullopt;
    }
  }

  int call(int mode) {
    const int answer = edit_.user_function(mode, line_ + 1, col_);
    place_cursor();
    return answer;
  }

  void act(int key) {
    std::string& p = paras_[static_cast<size_t>(para_)];
    const int size = static_cast<int>(p.size());
    switch (key) {
      case key::kLeft:
        if (off_ > 0) --off_;
        else if (para_ > 0) off_ = para_size(--para_);
        break;
      case key::kRight:
        if (off_ < size) ++off_;
        else if (para_ + 1 < para_count()) ++para_, off_ = 0;
        break;
      case key::kUp: to_line(line_ - 1); return;
      case key::kDown: to_line(line_ + 1); return;
      case key::kPgUp: top_ = std::max(0, top_ - rows_); to_line(line_ - rows_); return;
      case key::kPgDn: {
        const int last = static_cast<int>(lines_.size()) - 1;
        top_ = std::min(std::max(0, last - rows_ + 1), top_ + rows_);
        to_line(std::min(last, line_ + rows_));
        return;
      }
      case key::kHome: off_ = lines_[static_cast<size_t>(line_)].start; break;
      case key::kEnd: {
        const Line& l = lines_[static_cast<size_t>(line_)];
        off_ = l.last ? l.end : std::max(l.start, l.end - 1);
        break;
      }
      case key::kCtrlHome: to_line(top_); off_ = lines_[static_cast<size_t>(top_)].start; break;
      case key::kCtrlPgUp: para_ = 0, off_ = 0; break;
      case key::kCtrlPgDn: para_ = para_count() - 1, off_ = para_size(para_); break;
      case key::kCtrlRight: word_right(); break;
      case key::kCtrlLeft: word_left(); break;
      case key::kEnter:
        if (insert_ || line_ + 1 >= static_cast<int>(lines_.size())) {
          split();
        } else {
          to_line(line_ + 1);
          off_ = lines_[static_cast<size_t>(line_ + 1)].start;
        }
        break;
      case key::kBackspace:
        if (off_ > 0) {
          p.erase(static_cast<size_t>(--off_), 1);
          set_changed(true);
        } else if (para_ > 0) {
          join(para_ - 1);
        }
        break;
      case key::kDel:
        if (off_ < size) {
          p.erase(static_cast<size_t>(off_), 1);
          set_changed(true);
        } else if (para_ + 1 < para_count()) {
          join(para_);
        }
        break;
      case key::kTab: {
        const int blanks = tab_ - off_ % tab_;
        if (insert_) {
          p.insert(static_cast<size_t>(off_), static_cast<size_t>(blanks), ' ');
          set_changed(true);
        } else if (off_ + blanks > size) {
          p.append(static_cast<size_t>(off_ + blanks - size), ' ');
          set_changed(true);
        }
        off_ += blanks;
        break;
      }
      case key::kCtrlY: delete_line(); break;
      default: type(static_cast<char>(key)); return;
    }
    want_col_ = -1;
  }

  void type(char c) {
    std::string& p = paras_[static_cast<size_t>(para_)];
    if (insert_ || off_ >= static_cast<int>(p.size())) p.insert(p.begin() + off_, c);
    else p[static_cast<size_t>(off_)] = c;
    ++off_;
    want_col_ = -1;
    set_changed(true);
  }

  void split() {
    std::string& p = paras_[static_cast<size_t>(para_)];
    std::string rest = p.substr(static_cast<size_t>(off_));
    p.resize(static_cast<size_t>(off_));
    paras_.insert(paras_.begin() + para_ + 1, std::move(rest));
    ++para_;
    off_ = 0;
    set_changed(true);
  }

  // Joins paragraph first and the one after it; the cursor stands at the seam.
  void join(int first) {
    std::string& p = paras_[static_cast<size_t>(first)];
    para_ = first;
    off_ = static_cast<int>(p.size());
    p += paras_[static_cast<size_t>(first + 1)];
    paras_.erase(paras_.begin() + first + 1);
    set_changed(true);
  }

  void delete_line() {
    const Line l = lines_[static_cast<size_t>(line_)];
    std::string& p = paras_[static_cast<size_t>(l.para)];
    if (l.start == 0 && l.last) {
      if (para_count() == 1) {
        if (p.empty()) return;
        p.clear();
      } else {
        paras_.erase(paras_.begin() + l.para);
        para_ = std::min(l.para, para_count() - 1);
      }
      off_ = 0;
    } else {
      p.erase(static_cast<size_t>(l.start), static_cast<size_t>(l.end - l.start));
      off_ = l.start;
    }
    set_changed(true);
  }

  static bool blank(char c) { return c == ' '; }

  void word_right() {
    const std::string& p = paras_[static_cast<size_t>(para_)];
    const int size = static_cast<int>(p.size());
    if (off_ >= size) {
      if (para_ + 1 < para_count()) ++para_, off_ = 0;
      return;
    }
    while (off_ < size && !blank(p[static_cast<size_t>(off_)])) ++off_;
    while (off_ < size && blank(p[static_cast<size_t>(off_)])) ++off_;
  }

  void word_left() {
    if (off_ == 0) {
      if (para_ == 0) return;
      off_ = para_size(--para_);
    }
    const std::string& p = paras_[static_cast<size_t>(para_)];
    while (off_ > 0 && blank(p[static_cast<size_t>(off_ - 1)])) --off_;
    while (off_ > 0 && !blank(p[static_cast<size_t>(off_ - 1)])) --off_;
  }

  // Moves to a shown line, keeping the column the vertical moves started in.
  void to_line(int target) {
    target = std::clamp(target, 0, static_cast<int>(lines_.size()) - 1);
    if (want_col_ < 0) want_col_ = col_;
    const Line& l = lines_[static_cast<size_t>(target)];
    const int longest = l.last ? l.end - l.start : std::max(0, l.end - l.start - 1);
    para_ = l.para;
    off_ = l.start + std::min(want_col_, longest);
  }

  void set_changed(bool on) {
    changed_ = on;
    if (edit_.changed) *edit_.changed = on;
  }

  int para_count() const { return static_cast<int>(paras_.size()); }
  int para_size(int para) const { return static_cast<int>(paras_[static_cast<size_t>(para)].size()); }

  std::string joined() const {
    std::string out;
    for (size_t i = 0; i < paras_.size(); ++i) {
      if (i > 0) out += "\r\n";
      out += paras_[i];
    }
    return out;
  }

  // Lays the text out, finds the cursor's line and column, scrolls the window
  // to it and draws the window.
  void paint() {
    lines_.clear();
    for (int i = 0; i < para_count(); ++i) wrap(paras_[static_cast<size_t>(i)], i, width_, lines_);
    line_ = 0;
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
      const Line& l = lines_[static_cast<size_t>(i)];
      if (l.para == para_ && off_ >= l.start && (off_ < l.end || l.last)) {
        line_ = i;
        break;
      }
    }
    col_ = off_ - lines_[static_cast<size_t>(line_)].start;
    if (line_ < top_) top_ = line_;
    if (line_ >= top_ + rows_) top_ = line_ - rows_ + 1;
    if (col_ < left_) left_ = col_;
    if (col_ >= left_ + cols_) left_ = col_ - cols_ + 1;

    Screen& screen = screen_;
    std::string row;
    for (int r = 0; r < rows_; ++r) {
      row.assign(static_cast<size_t>(cols_), ' ');
      const int index = top_ + r;
      if (index < static_cast<int>(lines_.size())) {
        const Line& l = lines_[static_cast<size_t>(index)];
        const std::string& p = paras_[static_cast<size_t>(l.para)];
        for (int c = 0; c < cols_ && l.start + left_ + c < l.end; ++c)
          row[static_cast<size_t>(c)] = p[static_cast<size_t>(l.start + left_ + c)];
      }
      screen.say(edit_.rect.top + r, edit_.rect.left, row);
    }
    place_cursor();
  }

  void place_cursor() {
    screen_.move_cursor(edit_.rect.top + line_ - top_, edit_.rect.left + col_ - left_);
  }

  Screen& screen_;
  Keyboard& keyboard_;
  const MemoEdit& edit_;
  const int rows_, cols_, width_, tab_;
  std::vector<std::string> paras_;
  std::vector<Line> lines_;
  int para_ = 0, off_ = 0;   // the cursor in the text
  int line_ = 0, col_ = 0;   // the cursor as shown
  int top_ = 0, left_ = 0;   // the window's first line and column
  int want_col_ = -1;        // the column vertical moves keep to
  bool insert_ = true;
  bool changed_ = false;
};

}  // namespace

std::string memoedit(Screen& screen, Keyboard& keyboard, const MemoEdit& edit) {
  return MemoEditRun(screen, keyboard, edit).run();
}

}  // namespace varn
