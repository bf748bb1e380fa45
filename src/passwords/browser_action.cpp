#include "passwords/browser_action.h"

#include <chrono>

#include "passwords/record_form.h"
#include "passwords/record_panel.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "screen_layout/record_status_line.h"
#include "session/theme.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"
#include "widgets/table_browse.h"

namespace varn {

namespace {

constexpr std::chrono::seconds kMessageWait{30};

// The new record of an add: every field from the form, in the order the
// fields are assigned.
db::FieldValues new_record(const RecordForm& form) {
  return {{"NAME", form.name},           {"PASSWORD", scramble_password(form.password)},
          {"DATE", form.date},           {"LASTDATE", form.last_date},
          {"LASTTIME", form.last_time},  {"PROGRAM", form.program},
          {"EXCLUDE", form.exclude},     {"COMMENT", form.comment}};
}

// What the user changed in the form, to be written back in one write:
// a field of another table wider than the form's shows cut there, and must
// not be stored cut when it was left alone. The dates cannot be changed in
// the form. Whoever holds a master record keeps it a master record, named
// MASTER. Pre: the record is locked (and so read afresh).
db::FieldValues changes(Platform& p, const RecordForm& before, const RecordForm& form) {
  db::FieldValues out;
  const bool master = names_master(display_text(p.tables.get("NAME")));
  if (master) out.push_back({"NAME", std::string(kMasterName)});
  else if (form.name != before.name) out.push_back({"NAME", form.name});
  if (form.password != before.password)
    out.push_back({"PASSWORD", scramble_password(form.password)});
  if (form.program != before.program) out.push_back({"PROGRAM", form.program});
  if (form.exclude != before.exclude) out.push_back({"EXCLUDE", form.exclude});
  if (form.comment != before.comment) out.push_back({"COMMENT", form.comment});
  return out;
}

// Another station's lock refused the new record: nothing was written. The
// user is told on row 24 until a key is pressed (or for 30 seconds).
void tell_not_added(Platform& p, const Theme& theme) {
  const Screen::Saved row = p.screen.save({24, 0, 24, 79});
  const ColourSetting colour = p.screen.colour();
  theme.colour(theme.colours.WHITE);
  p.screen.clear({24, 0, 24, 79});
  p.screen.say(24, 0, "Password file locked by another station...  Record not added");
  p.tone.tone(52, 2);
  p.keyboard.inkey(kMessageWait);
  p.screen.restore(row);
  p.screen.set_colour(colour);
}

// Steps shared by the add and the edit once the form is done.
int after_form(Platform& p, const Theme& theme) {
  theme.colour(theme.colours.YELLOW);
  write_panel_values(p);
  theme.colour(theme.colours.BLUE);
  p.screen.say(1, 3, std::string(17, '\xCD'));
  theme.colour(theme.colours.WHITE);
  show_record_status(p);
  return BrowseAnswer::reread;
}

int add_record(Platform& p, const Theme& theme) {
  theme.colour(theme.colours.RBLINK);
  p.screen.say(1, 3, "[ Add Record ]");
  RecordForm form = blank_record_form(p);
  if (read_record_form(p, theme, form)) {
    // Written whole in the append: a failed or cut-off add leaves no
    // user, never a blank record or a name without its password.
    if (p.tables.append_record(new_record(form))) {
      p.tables.unlock();
    } else if (p.tables.neterr()) {
      tell_not_added(p, theme);
    }
  }
  return after_form(p, theme);
}

int edit_record(Platform& p, const Theme& theme) {
  theme.colour(theme.colours.RBLINK);
  p.screen.say(1, 3, "[ Edit Record ]");
  const RecordForm before = current_record_form(p);
  RecordForm form = before;
  if (read_record_form(p, theme, form)) {
    if (p.tables.rlock_waiting()) p.tables.put_fields(changes(p, before, form));
    p.tables.unlock();
  }
  return after_form(p, theme);
}

void toggle_mark(Platform& p) {
  p.tables.rlock_waiting();
  if (p.tables.deleted())
    p.tables.recall();
  else
    p.tables.delete_record();
  p.tables.unlock();
}

}  // namespace

int browser_action(Platform& p, const Theme& theme, int mode, int /*column*/) {
  Routine routine(p.routines, "PASFUNCT");
  const int keystroke = p.keyboard.last_key();

  if (mode != BrowseMode::other_key) {
    theme.colour(theme.colours.YELLOW);
    write_panel_values(p);
    theme.colour(theme.colours.WHITE);
    show_record_status(p);
    return BrowseAnswer::go_on;
  }

  switch (keystroke) {
    case key::kCtrlN: return add_record(p, theme);
    case key::kF2:
      // Past the last record there is no record to edit, and a lock on it
      // could never be had.
      if (!p.tables.eof()) return edit_record(p, theme);
      break;
    case key::kEscape:
      return BrowseAnswer::end;
    case key::kCtrlU:
      if (!p.tables.eof()) {
        toggle_mark(p);
        show_record_status(p);
      }
      break;
    default:
      break;
  }
  p.screen.set_cursor_visible(false);
  return BrowseAnswer::go_on;
}

}  // namespace varn
