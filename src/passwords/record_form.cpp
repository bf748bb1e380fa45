#include "passwords/record_form.h"

#include <algorithm>
#include <vector>

#include "passwords/record_panel.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/values/ascii_text.h"
#include "screen_layout/screen_utilities.h"
#include "session/theme.h"
#include "suite/password_rules.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"
#include "widgets/form.h"

namespace varn {

namespace {

constexpr int kMessageRow = 24;

std::string text_of(const Value& v) {
  if (is_date(v)) return std::get<Date>(v).text();
  return display_text(v);
}

bool blank(const std::string& s) { return trim_blanks(s).empty(); }

}  // namespace

RecordForm blank_record_form(Platform& platform) {
  const LocalTime now = platform.clock.local();
  RecordForm form;
  form.password = std::string(kPasswordWidth, ' ');
  form.name = std::string(kNameWidth, ' ');
  form.date = now.date;
  form.last_date = now.date;
  form.last_time = now.text();
  form.program = std::string(kProgramWidth, ' ');
  form.exclude = std::string(kExcludeWidth, ' ');
  form.comment = std::string(kCommentWidth, ' ');
  return form;
}

RecordForm current_record_form(Platform& platform) {
  db::WorkAreas& t = platform.tables;
  RecordForm form;
  form.password = pad_right(unscramble_password(text_of(t.get("PASSWORD"))), kPasswordWidth);
  form.name = pad_right(text_of(t.get("NAME")), kNameWidth);
  form.date = t.get("DATE");
  form.last_date = t.get("LASTDATE");
  form.last_time = t.get("LASTTIME");
  form.program = pad_right(text_of(t.get("PROGRAM")), kProgramWidth);
  form.exclude = pad_right(text_of(t.get("EXCLUDE")), kExcludeWidth);
  form.comment = pad_right(text_of(t.get("COMMENT")), kCommentWidth);
  return form;
}

int stored_password_width(Platform& platform) {
  const db::WorkAreas& t = platform.tables;
  const int field = t.field_index("PASSWORD");
  if (field < 0) return kPasswordWidth;
  return std::min(kPasswordWidth, t.field(field).length);
}

bool read_record_form(Platform& p, const Theme& theme, RecordForm& form) {
  const int password_width = stored_password_width(p);

  std::string date = text_of(form.date), last_date = text_of(form.last_date),
              last_time = text_of(form.last_time);
  for (auto [row, value] : {std::pair{2, &date}, {3, &last_date}, {4, &last_time}}) {
    FormField shown;
    shown.row = row;
    shown.col = 70;
    shown.value = value;
    show_field(p.screen, shown);
  }

  // The reason for a refused password stands on row 24 while the cursor
  // stays in the field; the row is put back as soon as the field is left.
  const Screen::Saved message_row = p.screen.save({kMessageRow, 0, kMessageRow, 79});
  bool message_shown = false;
  auto put_back_row = [&] {
    if (message_shown) p.screen.restore(message_row);
    message_shown = false;
  };

  std::vector<FormField> fields(5);
  fields[0].row = 2;
  fields[0].value = &form.password;
  fields[0].masked = true;
  fields[0].mask = kPasswordMask;
  fields[0].check = [&](const std::string& v) {
    if (blank(v)) return false;
    const std::string reason = password_refusal(v, password_width);
    if (reason.empty()) {
      put_back_row();
      return true;
    }
    const ColourSetting form_colour = p.screen.colour();
    theme.colour(theme.colours.WHITE);
    p.screen.clear({kMessageRow, 0, kMessageRow, 79});
    p.screen.say(kMessageRow, 0, reason);
    p.screen.set_colour(form_colour);
    message_shown = true;
    return false;
  };
  fields[1].row = 3;
  fields[1].value = &form.name;
  fields[1].check = [](const std::string& v) { return !blank(v); };
  fields[2].row = 4;
  fields[2].value = &form.program;
  fields[2].picture = "!!!!!!!!";
  fields[2].check = program_field_valid;
  fields[3].row = 5;
  fields[3].value = &form.exclude;
  fields[3].picture = "@S20";
  fields[4].row = 6;
  fields[4].value = &form.comment;
  for (FormField& f : fields) {
    f.col = 15;
    f.variable = "ARRTEMP1";
  }

  p.screen.set_cursor_visible(true);
  const int last = read_form(p.screen, p.keyboard, fields, "PASFUNCT", p.status_indicators);
  p.screen.set_cursor_visible(false);
  put_back_row();
  return last != key::kEscape && !blank(form.password) && !blank(form.name);
}

}  // namespace varn
