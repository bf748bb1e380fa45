// The eight fields of a password table, for tests that make one with the
// table engine or write its header themselves.
#pragma once

#include <vector>

#include "platform/db/field.h"

namespace varn::testing {

inline std::vector<db::FieldSpec> password_fields() {
  using db::FieldType;
  return {{"NAME", FieldType::character, 30, 0},    {"PASSWORD", FieldType::character, 7, 0},
          {"DATE", FieldType::date, 8, 0},          {"LASTDATE", FieldType::date, 8, 0},
          {"LASTTIME", FieldType::character, 8, 0}, {"PROGRAM", FieldType::character, 8, 0},
          {"EXCLUDE", FieldType::character, 20, 0}, {"COMMENT", FieldType::character, 40, 0}};
}

}  // namespace varn::testing
