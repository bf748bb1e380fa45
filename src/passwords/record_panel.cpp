#include "passwords/record_panel.h"

#include "platform/platform.h"
#include "screen_layout/screen_utilities.h"
#include "suite/password_scrambling.h"
#include "suite/password_table.h"

namespace varn {

namespace {

struct Caption {
  int row, col;
  std::string_view text;
};

// Each caption ends where its value begins: "Password: " is 10 characters from column 5, so its
// value goes to column 15, and the 11-character date captions from column 59 lead to column 70.
// Moving a caption means moving the matching column in write_panel_values.
constexpr Caption kCaptions[] = {
    {2, 5, "Password: "},  {3, 5, "    Name: "},  {4, 5, " Program: "},  {5, 5, " Exclude: "},
    {6, 5, " Comment: "},  {2, 59, "     Date: "}, {3, 59, "Last Date: "}, {4, 59, "Last Time: "},
};

// A field's value as the panel writes it: text as stored, dates as MM/DD/YY.
std::string shown(const Value& v) {
  if (is_date(v)) return std::get<Date>(v).text();
  return display_text(v);
}

}  // namespace

std::string masked_password(std::string_view stored) {
  std::string readable = unscramble_password(stored);
  if (readable.size() > kPasswordWidth) readable.resize(kPasswordWidth);
  std::string mask(readable.size(), kPasswordMask);
  mask.resize(kPasswordWidth, ' ');
  return mask;
}

void write_panel_captions(Platform& platform) {
  for (const Caption& c : kCaptions) platform.screen.say(c.row, c.col, c.text);
}

void write_panel_values(Platform& platform) {
  db::WorkAreas& tables = platform.tables;
  Screen& screen = platform.screen;
  const Value password = tables.get("PASSWORD");
  screen.say(2, 15, masked_password(is_text(password) ? std::get<std::string>(password) : ""));
  screen.say(3, 15, pad_right(shown(tables.get("NAME")), kNameWidth));
  screen.say(4, 15, pad_right(shown(tables.get("PROGRAM")), kProgramWidth));
  screen.say(5, 15, pad_right(shown(tables.get("EXCLUDE")), kExcludeWidth));
  screen.say(6, 15, pad_right(shown(tables.get("COMMENT")), kCommentWidth));
  screen.say(2, 70, shown(tables.get("DATE")));
  screen.say(3, 70, shown(tables.get("LASTDATE")));
  screen.say(4, 70, shown(tables.get("LASTTIME")));
}

}  // namespace varn
