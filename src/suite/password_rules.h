// The rules a user record's values must meet to be stored, as the record
// form applies them when it is left: the same for every program that adds or
// changes users.
#pragma once

#include <string>

#include "suite/password_table.h"

namespace varn {

// The program field's rule: blank, or holds "VARN" and is longer than five
// characters once trimmed.
bool program_field_valid(const std::string& value);

// The reason a password is refused, or empty when it is taken. stored_width
// is the width of the table's PASSWORD field: a longer password would be
// stored cut, and could never be matched. A blank password gives no reason
// here (it is refused for being blank).
std::string password_refusal(const std::string& value, int stored_width = kPasswordWidth);

}  // namespace varn
