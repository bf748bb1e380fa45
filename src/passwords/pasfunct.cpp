#include "passwords/pasfunct.h"

#include <chrono>

#include "passwords/crypt.h"
#include "passwords/password_table.h"
#include "passwords/record_form.h"
#include "passwords/record_panel.h"
#include "platform/input/table_browse.h"
#include "platform/keyboard/key_codes.h"
#include "screen_conventions/statline2.h"
#include "program/program.h"

namespace varn {

namespace {

constexpr std::chrono::seconds kMessageWait{30};

// Writes the form into the current record: a new record takes every field.
void write_record(Platform& p, const RecordForm& form) {
  db::WorkAreas& t = p.tables;
  t.put("NAME", form.name);
  t.put("PASSWORD", IN_CRYPT(form.password));
  t.put("DATE", form.date);
  t.put("LASTDATE", form.last_date);
  t.put("LASTTIME", form.last_time);
  t.put("PROGRAM", form.program);
  t.put("EXCLUDE", form.exclude);
  t.put("COMMENT", form.comment);
}

// Writes back only what the user changed in the form: a field of another
// table wider than the form's shows cut there, and must not be stored cut
// when it was left alone. The dates cannot be changed in the form. Whoever
// holds a master record keeps it a master record, named MASTER.
void write_changes(Platform& p, const RecordForm& before, const RecordForm& form) {
  db::WorkAreas& t = p.tables;
  const bool master = names_master(display_text(t.get("NAME")));
  if (master) t.put("NAME", std::string(kMasterName));
  else if (form.name != before.name) t.put("NAME", form.name);
  if (form.password != before.password) t.put("PASSWORD", IN_CRYPT(form.password));
  if (form.program != before.program) t.put("PROGRAM", form.program);
  if (form.exclude != before.exclude) t.put("EXCLUDE", form.exclude);
  if (form.comment != before.comment) t.put("COMMENT", form.comment);
}

// Another station's lock refused the new record: nothing was written. The
// user is told on row 24 until a key is pressed (or for 30 seconds).
void tell_not_added(Program& program) {
  Platform& p = program.platform;
  const Screen::Saved row = p.screen.save({24, 0, 24, 79});
  const ColourSetting colour = p.screen.colour();
  program.colour(program.colours.WHITE);
  p.screen.clear({24, 0, 24, 79});
  p.screen.say(24, 0, "Password file locked by another station...  Record not added");
  p.tone.tone(52, 2);
  p.keyboard.inkey(kMessageWait);
  p.screen.restore(row);
  p.screen.set_colour(colour);
}

// Steps shared by the add and the edit once the form is done.
int after_form(Program& program) {
  Platform& p = program.platform;
  program.colour(program.colours.YELLOW);
  write_panel_values(program);
  program.colour(program.colours.BLUE);
  p.screen.say(1, 3, std::string(17, '\xCD'));
  program.colour(program.colours.WHITE);
  STATLINE2(program);
  return BrowseAnswer::reread;
}

int add_record(Program& program) {
  Platform& p = program.platform;
  program.colour(program.colours.RBLINK);
  p.screen.say(1, 3, "[ Add Record ]");
  RecordForm form = blank_record_form(program);
  if (read_record_form(program, form)) {
    if (p.tables.append_blank()) {
      p.tables.rlock_waiting();
      write_record(p, form);
      p.tables.unlock();
    } else {
      tell_not_added(program);
    }
  }
  return after_form(program);
}

int edit_record(Program& program) {
  Platform& p = program.platform;
  program.colour(program.colours.RBLINK);
  p.screen.say(1, 3, "[ Edit Record ]");
  const RecordForm before = current_record_form(program);
  RecordForm form = before;
  if (read_record_form(program, form)) {
    p.tables.rlock_waiting();
    write_changes(p, before, form);
    p.tables.unlock();
  }
  return after_form(program);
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

int PASFUNCT(Program& program, int mode, int /*column*/) {
  Routine routine(program.platform.routines, "PASFUNCT");
  Platform& p = program.platform;
  const int keystroke = p.keyboard.last_key();

  if (mode != BrowseMode::other_key) {
    program.colour(program.colours.YELLOW);
    write_panel_values(program);
    program.colour(program.colours.WHITE);
    STATLINE2(program);
    return BrowseAnswer::go_on;
  }

  switch (keystroke) {
    case key::kCtrlN:
      return add_record(program);
    case key::kF2:
      // Past the last record there is no record to edit, and a lock on it
      // could never be had.
      if (!p.tables.eof()) return edit_record(program);
      break;
    case key::kEscape:
      return BrowseAnswer::end;
    case key::kCtrlU:
      if (!p.tables.eof()) {
        toggle_mark(p);
        STATLINE2(program);
      }
      break;
    default:
      break;
  }
  p.screen.set_cursor_visible(false);
  return BrowseAnswer::go_on;
}

}  // namespace varn
