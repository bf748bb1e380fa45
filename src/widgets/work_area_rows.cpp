/*
 * Gives the table browse its column widths and finds its columns by field name.
 */
#include "widgets/work_area_rows.h"

#include <algorithm>

namespace varn {

int WorkAreaRows::column_width(int column) const {
  const db::FieldSpec& spec = tables_.field(column);
  switch (spec.type) {
    case db::FieldType::date: return 8;
    case db::FieldType::memo: return 6;
    default: return std::max(0, spec.length);
  }
}

int WorkAreaRows::find_column(const std::string& name, Where where) {
  const int column = tables_.field_index(name);
  // Called for the error it raises; the negative column goes back when the program continues.
  if (column < 0) tables_.get(name, where);
  return column;
}

}  // namespace varn
