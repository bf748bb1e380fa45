// Value: what a field, a memory variable or an expression holds.
//
// nil (nothing), text (character and memo values; single-byte code page 437),
// number, date or logical. Type letters as the suite reports them:
// "U", "C", "N", "D", "L" ("M" is told by the field, not the value).
#pragma once

#include <string>
#include <variant>

#include "platform/values/date.h"

namespace varn {

using Value = std::variant<std::monostate, std::string, double, Date, bool>;

inline char type_letter(const Value& v) {
  static constexpr char kLetters[] = {'U', 'C', 'N', 'D', 'L'};
  return kLetters[v.index()];
}
inline bool is_text(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool is_number(const Value& v) { return std::holds_alternative<double>(v); }
inline bool is_date(const Value& v) { return std::holds_alternative<Date>(v); }
inline bool is_logical(const Value& v) { return std::holds_alternative<bool>(v); }

// The value as text for messages and tests: text as is, numbers without
// trailing zeros, dates as MM/DD/YY, logicals as .T./.F., nil as NIL.
std::string display_text(const Value& v);

}  // namespace varn
