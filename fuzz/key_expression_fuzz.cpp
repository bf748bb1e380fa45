// Key expressions: arbitrary text parsed against a fixed field list and, when
// it parses, evaluated and turned into key bytes on a fixed record.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/key_expression.h"

// Checks that the two ways of making an index key agree. The first input byte picks the key size
// and decimals, and the rest is the expression text. Text that fails to parse ends the run
// quietly; otherwise the key written by key_into must equal key_bytes applied to the evaluated
// value, or the run traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varn;
  using namespace varn::db;
  static const std::vector<FieldLayout> fields = {
      {{"MODULE", FieldType::character, 10, 0}, 1},
      {{"CALLPRG", FieldType::character, 10, 0}, 11},
      {{"HELPVAR", FieldType::character, 10, 0}, 21},
      {{"HELP_NOTE", FieldType::memo, 10, 0}, 31},
      {{"LASTDATE", FieldType::date, 8, 0}, 41},
      {{"AMOUNT", FieldType::numeric, 8, 2}, 49},
      {{"OK", FieldType::logical, 1, 0}, 57},
  };
  // The leading space is the delete flag, so the first field starts at offset 1; each piece must
  // keep its field's width.
  static const std::string record = std::string(" ") + "VARNPAS   " + "DBEDIT    " + "          " +
                                    "        12" + "20260315" + " -123.45" + "T";
  static const KeyExpression::Functions functions = {
      {"FCINDEX", [] { return Value(std::string()); }},
      {"FNINDEX", [] { return Value(0.0); }},
  };
  if (size == 0) return 0;
  // Sizes run from 1 to 64 and decimals from 0 to 4: a byte of 130 gives 3 and 0.
  const int key_size = 1 + data[0] % 64;
  const int decimals = data[0] % 5;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto expr = KeyExpression::parse(text, fields, functions);
  if (!expr.is_ok()) return 0;
  RecordView view(record, fields, 1);
  const Value v = expr->evaluate(view);
  (void)expr->type(view);
  std::string out;
  expr->key_into(view, key_size, decimals, out);
  if (out != KeyExpression::key_bytes(v, key_size, decimals)) __builtin_trap();
  for (int f = 0; f < static_cast<int>(fields.size()); ++f) (void)expr->uses_field(f);
  return 0;
}
