/*
 * Turns a table whose records each describe a field into the field list a new table is made from.
 * read_structure finds the describing columns by name, decodes the records in one scan and passes
 * the list through normalized, which also serves lists given directly. Lengths are not checked for
 * sense here.
 */
#include "platform/db/structure_table.h"

#include "platform/db/field_codec.h"
#include "platform/values/ascii_text.h"

namespace varn::db {

std::vector<FieldSpec> structure_fields() {
  return {{"FIELD_NAME", FieldType::character, 10, 0},
          {"FIELD_TYPE", FieldType::character, 1, 0},
          {"FIELD_LEN", FieldType::numeric, 3, 0},
          {"FIELD_DEC", FieldType::numeric, 3, 0}};
}

// The length passed in counts only for character and numeric fields: {"born", date, 20, 2} comes
// out as {"BORN", date, 8, 0}.
std::vector<FieldSpec> normalized(std::vector<FieldSpec> fields) {
  for (auto& f : fields) {
    f.name = ascii_upper(f.name);
    switch (f.type) {
      case FieldType::date: f.length = 8; break;
      case FieldType::logical: f.length = 1; break;
      case FieldType::memo: f.length = 10; break;
      default: break;
    }
    if (f.type != FieldType::numeric) f.decimals = 0;
  }
  return fields;
}

Result<std::vector<FieldSpec>> read_structure(const DbfTable& table) {
  int column[4] = {-1, -1, -1, -1};
  const char* names[4] = {"FIELD_NAME", "FIELD_TYPE", "FIELD_LEN", "FIELD_DEC"};
  const auto& fields = table.fields();
  for (int k = 0; k < 4; ++k)
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].spec.name == names[k]) column[k] = static_cast<int>(i);
  // FIELD_DEC may be absent: its column stays -1, which number() turns into 0.
  for (int k = 0; k < 3; ++k)
    if (column[k] < 0) return Status::invalid(std::string("structure table lacks ") + names[k]);

  std::vector<FieldSpec> out;
  // Returning true from the callback ends the scan at the first bad record, and this carries the
  // reason out.
  Status bad;
  auto scanned = table.scan(1, table.record_count(), [&](const RecordView& r) {
    FieldSpec f;
    std::string_view name = r.raw(column[0]);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
    f.name = std::string(name);
    const std::string_view type = r.raw(column[1]);
    const char t = ascii_upper(type.empty() ? ' ' : type[0]);
    if (t != 'C' && t != 'D' && t != 'N' && t != 'L' && t != 'M') {
      bad = Status::invalid("field " + f.name + ": type \"" + std::string(type) + "\"");
      return true;
    }
    f.type = static_cast<FieldType>(t);
    // A value that is no number gives 0; one below 0 or from 100000 up gives -1, so the cast to
    // int stays in range.
    const auto number = [&](int col) {
      if (col < 0) return 0;
      const Value v = decode_field(fields[col].spec, r.raw(col));
      const double d = is_number(v) ? std::get<double>(v) : 0.0;
      return d >= 0 && d < 100000 ? static_cast<int>(d) : -1;
    };
    f.length = number(column[2]);
    f.decimals = number(column[3]);
    // A long character field keeps the high byte of its length as decimals.
    if (f.type == FieldType::character && f.decimals > 0) {
      // Length 44 with decimals 1 means 44 + 256 * 1 = 300. This must precede normalized, which
      // clears a character field's decimals.
      f.length += 256 * f.decimals;
      f.decimals = 0;
    }
    out.push_back(f);
    return false;
  });
  if (!scanned) return scanned.status();
  if (!bad) return bad;
  return normalized(std::move(out));
}

}  // namespace varn::db
