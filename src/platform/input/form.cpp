/*
 * Draws a set of fields and lets the user edit them in place until the form is left.
 * FormReader::run holds the active field and moves it by the Leave value that edit returns; edit
 * loops over drawing, waiting for a key and applying it. Keys change the caller's strings
 * directly, and a string keeps its length throughout, since that length is the field's width. The
 * caller gets the keyboard's last key and can tell from it how the form ended.
 */
#include "platform/input/form.h"

#include <algorithm>

#include "platform/input/picture.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"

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
  // "AB  " gives end 1 and so length 2; a blank or empty value gives npos and length 0.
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
  // With width 30 and 10 columns the offset stays within 0 to 20. The inner max keeps the upper
  // bound from going below 0, which clamp does not allow.
  offset = std::clamp(offset, 0, std::max(0, width - columns));
  if (!field.masked) return value.substr(offset, columns);
  int typed = typed_length(value);
  std::string shown(columns, ' ');
  // Blanks between typed characters are masked as well, so "A B" shows three mask characters.
  for (int i = 0; i < columns && offset + i < typed; ++i) shown[i] = field.mask;
  return shown;
}

void draw(Platform& platform, const FormField& field, const Picture& picture, int offset,
          Attribute attr) {
  platform.screen.say_attr(field.row, field.col, shown_text(field, picture, offset), attr);
}

// How the active field was left.
enum class Leave { stay, next, previous, end, abandon };

// Lives for one read_form call and holds references to the caller's objects. The insert mode is a
// member, so it carries over from field to field.
class FormReader {
 public:
  FormReader(Platform& platform, std::vector<FormField>& fields, const std::string& routine,
             Where where)
      : platform_(platform), fields_(fields), routine_(routine), line_(static_cast<int>(where.line())) {
    // Parsed once, in the order of the fields: pictures_[i] belongs to fields_[i].
    pictures_.reserve(fields.size());
    for (const FormField& f : fields) pictures_.push_back(Picture::parse(f.picture));
  }

  int run() {
    Screen& screen = platform_.screen;
    bool cursor_was_visible = screen.cursor_visible();
    for (size_t i = 0; i < fields_.size(); ++i)
      draw(platform_, fields_[i], pictures_[i], 0, screen.colour().unselected());
    size_t active = 0;
    // A form without fields waits for no key and returns the last key read before it.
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
        // Both end the form; they differ inside edit, where abandon has put the active field's old
        // text back. Changes to fields left earlier stay.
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
      draw(platform_, fields_[i], pictures_[i], 0, screen.colour().unselected());
    if (insert_ && platform_.status_indicators) show_indicator(false);
    screen.set_cursor_visible(cursor_was_visible);
    return platform_.keyboard.last_key();
  }

 private:
  // Edits one field until it is left; returns how.
  Leave edit(size_t index) {
    FormField& field = fields_[index];
    const Picture& picture = pictures_[index];
    // Stands in for a field without a value: its width is 0, so keys change nothing, but the field
    // can still be entered and left.
    std::string dummy;
    std::string& value = field.value ? *field.value : dummy;
    // Taken afresh each time the field is entered, so Escape undoes only the changes made since
    // then.
    const std::string original = value;
    const int width = static_cast<int>(value.size());
    const int columns = picture.window(width);
    const bool last = index + 1 == fields_.size();
    int pos = 0, offset = 0;
    Screen& screen = platform_.screen;
    screen.set_cursor_visible(true);

    for (;;) {
      // Keep the cursor inside the window of a scrolling field.
      if (pos < offset) offset = pos;
      // With 10 columns, offset 0 and pos 12 the offset becomes 3, and columns 3 to 12 show with
      // the cursor on the last.
      if (pos >= offset + columns) offset = pos - columns + 1;
      offset = std::clamp(offset, 0, std::max(0, width - columns));
      draw(platform_, field, picture, offset, screen.colour().enhanced());
      screen.move_cursor(field.row, field.col + pos - offset);

      int key;
      {
        // The inner block ends the scope as soon as a key is there, so the field's check and the
        // drawing run outside it.
        WaitScope wait(platform_.keyboard, {routine_, line_, field.variable});
        key = platform_.keyboard.read_key();
      }

      Leave wanted = Leave::stay;
      if (key >= 32 && key <= 255) {
        if (width > 0) {
          char c = picture.typed(pos, static_cast<char>(key));
          if (insert_) {
            // The last character drops off to keep the width: X typed at position 1 of "ABCD"
            // gives "AXBC".
            value.insert(value.begin() + pos, c);
            value.pop_back();
          } else {
            value[pos] = c;
          }
        }
        // pos is brought back to the last column because the check below may refuse, and editing
        // then goes on from there.
        if (++pos >= width) {
          // Typing past the end leaves the field; the last one ends the form.
          pos = std::max(0, width - 1);
          wanted = Leave::next;
        }
      } else {
        switch (key) {
          case key::kEscape:
            // Escape returns at once, without the check, so a value the check refuses cannot hold
            // the user in the form.
            value = original;
            draw(platform_, field, picture, 0, screen.colour().unselected());
            return Leave::abandon;
          case key::kLeft:
            if (pos > 0) --pos;
            break;
          case key::kRight:
            if (pos + 1 < width) ++pos;
            break;
          case key::kHome:
            pos = 0;
            break;
          case key::kEnd:
            // The cursor goes just after the typed text: 2 for "AB   ", but 4, the last column,
            // for a full "ABCDE".
            pos = std::min(typed_length(value), std::max(0, width - 1));
            break;
          case key::kBackspace:
            if (pos > 0) {
              --pos;
              // Backspace at position 2 of "ABCD" removes the B and gives "ACD ", with the cursor
              // at 1; the added blank keeps the width.
              value.erase(value.begin() + pos);
              value.push_back(' ');
            }
            break;
          case key::kDel:
            if (width > 0) {
              value.erase(value.begin() + pos);
              value.push_back(' ');
            }
            break;
          case key::kCtrlY:
            if (width > 0) std::fill(value.begin() + pos, value.end(), ' ');
            break;
          case key::kIns:
            insert_ = !insert_;
            if (platform_.status_indicators) show_indicator(insert_);
            break;
          case key::kEnter:
            wanted = Leave::next;
            break;
          case key::kDown:
            // Down from the last field stays in it; only Enter leaves the form.
            if (!last) wanted = Leave::next;
            break;
          case key::kUp:
            if (index > 0) wanted = Leave::previous;
            break;
          case key::kPgUp:
          case key::kPgDn:
          case key::kCtrlW:
            wanted = Leave::end;
            break;
          default:
            break;
        }
      }
      if (wanted == Leave::stay) continue;
      // Runs for each way out but Escape, moving up included. On refusal the loop goes on with the
      // cursor and the text as they are.
      if (field.check && !field.check(value)) continue;
      draw(platform_, field, picture, 0, screen.colour().unselected());
      return wanted;
    }
  }

  // The cursor position is read first and restored after, so the field being edited keeps its
  // cursor.
  void show_indicator(bool on) {
    Screen& screen = platform_.screen;
    int row = screen.row(), col = screen.col();
    screen.say(kIndicatorRow, kIndicatorCol, on ? "Ins" : "   ");
    screen.move_cursor(row, col);
  }

  Platform& platform_;
  std::vector<FormField>& fields_;
  std::vector<Picture> pictures_;
  const std::string& routine_;
  int line_;
  bool insert_ = false;
};

}  // namespace

void show_field(Platform& platform, const FormField& field) {
  draw(platform, field, Picture::parse(field.picture), 0, platform.screen.colour().unselected());
}

int read_form(Platform& platform, std::vector<FormField>& fields, const std::string& routine,
              Where where) {
  return FormReader(platform, fields, routine, where).run();
}

}  // namespace varn
