#include "widgets/form.h"

#include <algorithm>

#include "platform/keyboard/key_codes.h"
#include "widgets/picture.h"

namespace varn {

namespace {

// Where the insert indicator stands on the top row while status indicators
// are on.
constexpr int kIndicatorRow = 0;
constexpr int kIndicatorCol = 60;

int width_of(const FormField& field) {
  return field.value ? static_cast<int>(field.value->size()) : 0;
}

// Characters count as typed up to the last one that is not a blank.
int typed_length(const std::string& value) {
  size_t end = value.find_last_not_of(' ');
  return end == std::string::npos ? 0 : static_cast<int>(end + 1);
}

// The columns of the field that show, from offset: the value itself, or a
// mask character for each typed character and blanks after them.
std::string shown_text(const FormField& field, const Picture& picture, int offset) {
  if (!field.value) return {};
  const std::string& value = *field.value;
  int width = width_of(field);
  int columns = picture.window(width);
  offset = std::clamp(offset, 0, std::max(0, width - columns));
  if (!field.masked) return value.substr(offset, columns);
  int typed = typed_length(value);
  std::string shown(columns, ' ');
  for (int i = 0; i < columns && offset + i < typed; ++i) shown[i] = field.mask;
  return shown;
}

void draw(Screen& screen, const FormField& field, const Picture& picture, int offset,
          Attribute attr) {
  screen.say_attr(field.row, field.col, shown_text(field, picture, offset), attr);
}

// How the active field was left.
enum class Leave { stay, next, previous, end, abandon };

class FormReader {
 public:
  FormReader(Screen& screen, Keyboard& keyboard, std::vector<FormField>& fields,
             const std::string& routine, bool status_indicators, Where where)
      : screen_(screen),
        keyboard_(keyboard),
        status_indicators_(status_indicators),
        fields_(fields),
        routine_(routine),
        line_(static_cast<int>(where.line())) {
    pictures_.reserve(fields.size());
    for (const FormField& f : fields) pictures_.push_back(Picture::parse(f.picture));
  }

  int run() {
    Screen& screen = screen_;
    bool cursor_was_visible = screen.cursor_visible();
    for (size_t i = 0; i < fields_.size(); ++i)
      draw(screen_, fields_[i], pictures_[i], 0, screen.colour().unselected());
    size_t active = 0;
    bool done = fields_.empty();
    while (!done) {
      Leave leave = edit(active);
      switch (leave) {
        case Leave::next:
          if (active + 1 < fields_.size()) ++active; else done = true;
          break;
        case Leave::previous:
          if (active > 0) --active;
          break;
        case Leave::end:
        case Leave::abandon:
          done = true;
          break;
        case Leave::stay:
          break;
      }
    }
    // The form is over: every field shows as one not being edited.
    for (size_t i = 0; i < fields_.size(); ++i)
      draw(screen_, fields_[i], pictures_[i], 0, screen.colour().unselected());
    if (insert_ && status_indicators_) show_indicator(false);
    screen.set_cursor_visible(cursor_was_visible);
    return keyboard_.last_key();
  }

 private:
  // The field being edited: its value, what it held on entry, and where
  // the cursor and the shown window stand in it.
  struct Editing {
    FormField& field;
    const Picture& picture;
    std::string& value;
    const std::string original;
    const int width;
    const int columns;
    const bool last;
    const size_t index;
    int pos = 0;
    int offset = 0;
  };

  // Edits one field until it is left; returns how.
  Leave edit(size_t index) {
    FormField& field = fields_[index];
    std::string dummy;
    std::string& value = field.value ? *field.value : dummy;
    const Picture& picture = pictures_[index];
    const int width = static_cast<int>(value.size());
    Editing e{field, picture, value, value, width, picture.window(width),
              index + 1 == fields_.size(), index};
    screen_.set_cursor_visible(true);
    for (;;) {
      show_active(e);
      const int key = wait_for_key(e.field);
      if (key == key::kEscape) {
        e.value = e.original;
        draw(screen_, e.field, e.picture, 0, screen_.colour().unselected());
        return Leave::abandon;
      }
      const Leave wanted = key >= 32 && key <= 255 ? type(e, static_cast<char>(key)) : edit_key(e, key);
      if (wanted == Leave::stay) continue;
      if (e.field.check && !e.field.check(e.value)) continue;
      draw(screen_, e.field, e.picture, 0, screen_.colour().unselected());
      return wanted;
    }
  }

  // Draws the field as the one being edited, its window scrolled so that
  // the cursor stands inside it, and puts the cursor there.
  void show_active(Editing& e) {
    if (e.pos < e.offset) e.offset = e.pos;
    if (e.pos >= e.offset + e.columns) e.offset = e.pos - e.columns + 1;
    e.offset = std::clamp(e.offset, 0, std::max(0, e.width - e.columns));
    Screen& screen = screen_;
    draw(screen_, e.field, e.picture, e.offset, screen.colour().enhanced());
    screen.move_cursor(e.field.row, e.field.col + e.pos - e.offset);
  }

  // The next key, read while the hot-key service knows which field waits.
  int wait_for_key(const FormField& field) {
    WaitScope wait(keyboard_, {routine_, line_, field.variable});
    return keyboard_.read_key();
  }

  // A printable character typed at the cursor, inserted or overwriting.
  Leave type(Editing& e, char typed) {
    if (e.width > 0) {
      const char c = e.picture.typed(e.pos, typed);
      if (insert_) {
        e.value.insert(e.value.begin() + e.pos, c);
        e.value.pop_back();
      } else {
        e.value[e.pos] = c;
      }
    }
    if (++e.pos < e.width) return Leave::stay;
    // Typing past the end leaves the field; the last one ends the form.
    e.pos = std::max(0, e.width - 1);
    return Leave::next;
  }

  // A key that moves the cursor, changes the value or leaves the field.
  Leave edit_key(Editing& e, int key) {
    switch (key) {
      case key::kLeft:
        if (e.pos > 0) --e.pos;
        return Leave::stay;
      case key::kRight:
        if (e.pos + 1 < e.width) ++e.pos;
        return Leave::stay;
      case key::kHome:
        e.pos = 0;
        return Leave::stay;
      case key::kEnd:
        e.pos = std::min(typed_length(e.value), std::max(0, e.width - 1));
        return Leave::stay;
      case key::kBackspace:
        if (e.pos > 0) {
          --e.pos;
          e.value.erase(e.value.begin() + e.pos);
          e.value.push_back(' ');
        }
        return Leave::stay;
      case key::kDel:
        if (e.width > 0) {
          e.value.erase(e.value.begin() + e.pos);
          e.value.push_back(' ');
        }
        return Leave::stay;
      case key::kCtrlY:
        if (e.width > 0) std::fill(e.value.begin() + e.pos, e.value.end(), ' ');
        return Leave::stay;
      case key::kIns:
        insert_ = !insert_;
        if (status_indicators_) show_indicator(insert_);
        return Leave::stay;
      case key::kEnter: return Leave::next;
      case key::kDown:
        // Down from the last field stays in it; only Enter leaves the form.
        return e.last ? Leave::stay : Leave::next;
      case key::kUp: return e.index > 0 ? Leave::previous : Leave::stay;
      case key::kPgUp:
      case key::kPgDn:
      case key::kCtrlW: return Leave::end;
      default: return Leave::stay;
    }
  }

  void show_indicator(bool on) {
    Screen& screen = screen_;
    int row = screen.row(), col = screen.col();
    screen.say(kIndicatorRow, kIndicatorCol, on ? "Ins" : "   ");
    screen.move_cursor(row, col);
  }

  Screen& screen_;
  Keyboard& keyboard_;
  const bool status_indicators_;
  std::vector<FormField>& fields_;
  std::vector<Picture> pictures_;
  const std::string& routine_;
  int line_;
  bool insert_ = false;
};

}  // namespace

void show_field(Screen& screen, const FormField& field) {
  draw(screen, field, Picture::parse(field.picture), 0, screen.colour().unselected());
}

int read_form(Screen& screen, Keyboard& keyboard, std::vector<FormField>& fields,
              const std::string& routine, bool status_indicators, Where where) {
  return FormReader(screen, keyboard, fields, routine, status_indicators, where).run();
}

}  // namespace varn
