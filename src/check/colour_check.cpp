/*
 * Checks the colour table role by role: the role's field must exist and be text, then its value in
 * record 1 goes through colour_text_problem. Without a table from check_table nothing more is
 * looked at. A role stops at its first problem but the loop goes on, so one run can report
 * several.
 */
#include "check/colour_check.h"

#include "check/table_check.h"
#include "platform/values/ascii_text.h"
#include "suite/colour_file.h"
#include "suite/password_scrambling.h"
#include "suite/shown_text.h"

namespace varn::check {

std::string colour_text_problem(std::string_view text) {
  int commas = 0;
  for (char c : text) {
    const char u = ascii_upper(c);
    if (u == ',') {
      ++commas;
      continue;
    }
    // Tested in upper case, so "w+/b" passes like "W+/B".
    if (std::string_view("BGRWNUIX+*/ ").find(u) != std::string_view::npos) continue;
    if (u >= '0' && u <= '9') continue;
    return "the character \"" + table_text(std::string(1, c)) + "\" names no colour";
  }
  // Commas separate slots, empty ones included: "W,N,,,B" has four and passes, a fifth is refused.
  if (commas > 4) return "more than five colour slots";
  return "";
}

void check_colour_file(const Suite& suite, Findings& findings) {
  const CheckedFile file = suite.file(std::string(kColourFileName));
  std::optional<CheckedTable> t = check_table(file, {"colour-file", "the colour file", {}}, findings);
  if (!t) return;
  std::string first;
  // The count is tested first, so record 1 is never asked of an empty table.
  const bool has_record = t->readable_records() > 0 && t->table->read_record(1, first).is_ok();
  for (const std::string_view role : kColourRoles) {
    const std::string name = colour_field_name(role);
    const int field = t->field(name);
    if (field < 0) {
      findings.add({file, "colour-file", Severity::error,
                    "no field " + name + ": varnpas stops with \"undefined identifier\" at start"});
      continue;
    }
    const db::FieldLayout& layout = t->shape.header.fields[field];
    if (layout.spec.type != db::FieldType::character) {
      findings.add({file, "colour-file", Severity::warning,
                    "the field " + name + " is no text: " + std::string(role) + " takes the default colours"});
      continue;
    }
    // Without a readable record the fields' presence and types are still checked.
    if (!has_record) continue;
    const db::RecordView record(first, t->shape.header.fields, 1);
    const std::string_view text = trim_blanks(record.raw(field));
    if (std::string problem = colour_text_problem(text); !problem.empty()) {
      findings.add({file, "colour-file", Severity::error,
                    name + " \"" + table_text(text) + "\": " + problem});
    }
  }
}

}  // namespace varn::check
