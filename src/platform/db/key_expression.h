// KeyExpression: an index key or a small expression over one record's
// fields, parsed once and evaluated per record.
//
//   expression := term { "+" term }
//   term       := field name | "text" | 'text' | NAME "(" ")"   (a registered function)
//
// "+" joins texts (and adds numbers). Names are matched without regard to
// case. An unknown name is an error at parse time (the caller raises
// "undefined identifier" with it).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/record_view.h"
#include "platform/errors/result.h"
#include "platform/values/value.h"

namespace varn::db {

class KeyExpression {
 public:
  using Function = std::function<Value()>;
  using Functions = std::map<std::string, Function>;  // keys upper case

  // Parses text against the table's fields and the registered functions.
  // Failure: invalid Status whose message is the offending name or text.
  // Pre: functions outlives the expression and keeps the entries it names
  // (an entry may be given a new function; it is called through the map).
  static Result<KeyExpression> parse(std::string_view text, const std::vector<FieldLayout>& fields,
                                     const Functions& functions);

  // The expression's value for a record (memo fields evaluate to "" here:
  // their text is not in the record).
  Value evaluate(const RecordView& record) const;
  // The type letter of the value: C, M (a lone memo field), N, D, L; U when
  // evaluation fails.
  char type(const RecordView& record) const;
  // The index key bytes of a value for a key of key_size bytes with the given
  // decimals (docs/formats.md: character blank-padded/cut, date YYYYMMDD, numeric
  // ASCII with the negative transform).
  static std::string key_bytes(const Value& value, int key_size, int decimals);
  // Writes the key for record into out (reuses its storage; no allocation on
  // the hot path for plain field concatenations).
  void key_into(const RecordView& record, int key_size, int decimals, std::string& out) const;

  // When the key of key_size bytes is a span of the record as it stands
  // (character fields side by side in the record, nothing else, reaching at
  // least key_size bytes): its offset in the record; else -1. A scan then
  // takes the key from the record without building it.
  int record_span(int key_size) const;

  const std::string& text() const { return text_; }
  // True iff the value depends on the field (so a change to it moves the key).
  bool uses_field(int field_index) const;

  KeyExpression(KeyExpression&&) noexcept;
  KeyExpression& operator=(KeyExpression&&) noexcept;
  ~KeyExpression();

 private:
  struct Term;
  KeyExpression() = default;
  static Value term_value(const Term& term, const RecordView& record);
  std::string text_;
  std::vector<Term> terms_;
  const Functions* functions_ = nullptr;
};

}  // namespace varn::db
