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

// The new content of one field of a record, for a change of several fields
// at once: the stored bytes of an ordinary field (its width; fewer are
// blank-padded), the text of a memo field. field is the field's index.
struct FieldChange {
  int field = 0;
  std::string content;
};

}  // namespace varn::db
