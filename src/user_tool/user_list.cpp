/*
 * Writes the user records it is given as a text table or as one JSON document. Both printers build
 * the whole output in a string and write it with a single call, after passing the table's texts
 * through table_text. The text form pads fields to line up under the heading, while the JSON form
 * quotes them unpadded.
 */
#include "user_tool/user_list.h"

#include <string>

#include "platform/values/ascii_text.h"
#include "suite/shown_text.h"

namespace varn::user_tool {

namespace {

// A text of the table as a report shows it, padded to width characters (a
// longer one is shown whole).
std::string column(std::string_view cp437, int width) {
  // Padding comes before the conversion because one byte is one character in code page 437,
  // whereas table_text may return several bytes for it. "ABC" at width 8 gains five blanks.
  std::string text(cp437);
  if (static_cast<int>(text.size()) < width) text.resize(static_cast<size_t>(width), ' ');
  return table_text(text);
}

std::string json_table_text(std::string_view cp437) { return json_string(table_text(cp437)); }

// Eight blanks stand for a missing date, so the columns after it stay in place.
std::string date_text(const std::optional<Date>& d) { return d ? d->text() : std::string(8, ' '); }

std::string date_json(const std::optional<Date>& d) {
  if (!d) return "null";
  // Cuts year, month and day out of the eight digits: 20240506 becomes 2024-05-06.
  const std::string s = d->dtos();
  return "\"" + s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2) + "\"";
}

}  // namespace

void print_users_text(const std::vector<UserRecord>& users, FILE* out) {
  // The widths 30, 8 and 20 are repeated in the rows below and must change together with them.
  std::string text = "RECORD MARKED " + padded("NAME", 30) + " " + padded("PROGRAM", 8) + " " +
                     padded("EXCLUDE", 20) + " DATE     LASTDATE LASTTIME COMMENT\n";
  for (const UserRecord& u : users) {
    std::string number = std::to_string(u.recno);
    // Right-aligns the number in six places: record 12 gets four blanks before it. A longer number
    // gets none, since the unsigned subtraction would wrap.
    text += std::string(number.size() < 6 ? 6 - number.size() : 0, ' ') + number +
            (u.marked ? " *      " : "        ") + column(u.name, 30) + " " + column(u.program, 8) +
            " " + column(u.exclude, 20) + " " + date_text(u.date) + " " + date_text(u.last_date) +
            " " + column(u.last_time, 8) + " " + table_text(u.comment);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Added after the trailing blanks are cut, so the cutting stops at the previous line's end.
    text += "\n";
  }
  std::fputs(text.c_str(), out);
}

void print_users_json(const ModuleLocation& module, const std::vector<UserRecord>& users,
                      FILE* out) {
  // The path is a host path and not code page 437 text, so it goes to json_string directly.
  std::string doc = "{\"module\":" + json_table_text(module.setting) +
                    ",\"directory\":" + json_table_text(module.directory) +
                    ",\"table\":" + json_table_text(module.table_name) +
                    ",\"path\":" + json_string(module.table.string()) + ",\"users\":[";
  for (size_t i = 0; i < users.size(); ++i) {
    const UserRecord& u = users[i];
    // The comma goes before each object but the first, so an empty list still closes as a valid
    // array.
    doc += std::string(i == 0 ? "" : ",") + "\n{\"record\":" + std::to_string(u.recno) +
           ",\"name\":" + json_table_text(u.name) + ",\"program\":" + json_table_text(u.program) +
           ",\"exclude\":" + json_table_text(u.exclude) +
           ",\"comment\":" + json_table_text(u.comment) + ",\"date\":" + date_json(u.date) +
           ",\"last_date\":" + date_json(u.last_date) +
           ",\"last_time\":" + json_table_text(u.last_time) +
           ",\"marked\":" + (u.marked ? "true" : "false") + "}";
  }
  doc += "]}\n";
  std::fputs(doc.c_str(), out);
}

}  // namespace varn::user_tool
