// Fields of a DBF table as the program sees them.
#pragma once

#include <string>

namespace varn::db {

enum class FieldType : char { character = 'C', date = 'D', numeric = 'N', logical = 'L', memo = 'M' };

struct FieldSpec {
  std::string name;  // upper case, at most 10 characters
  FieldType type = FieldType::character;
  int length = 0;
  int decimals = 0;
  friend bool operator==(const FieldSpec&, const FieldSpec&) = default;
};

}  // namespace varn::db
