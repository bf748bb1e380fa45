// The eight fields of a password table (suite/password_table.h), for tests
// that make one with the table engine or write its header themselves.
#pragma once

#include <vector>

#include "platform/db/field.h"
#include "suite/password_table.h"

namespace varn::testing {

inline std::vector<db::FieldSpec> password_fields() {
  std::vector<db::FieldSpec> fields;
  for (const PasswordField& f : kPasswordFields) {
    fields.push_back({std::string(f.name), f.type == 'D' ? db::FieldType::date : db::FieldType::character, f.length, 0});
  }
  return fields;
}

}  // namespace varn::testing
