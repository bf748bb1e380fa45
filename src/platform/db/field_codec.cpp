/*
 * Turns the fixed-width bytes of a record's field into a typed value or display text, and a value
 * back into those bytes, switching on the field type each time. Decoding never reports failure:
 * unreadable dates and numbers become an empty date or 0. Encoding answers with an outcome
 * instead. Memo fields hold only a block number, which has its own pair of functions using nullopt
 * for bad digits.
 */
#include "platform/db/field_codec.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/values/ascii_text.h"

namespace varn::db {

namespace {

// strtod needs a terminated string, so the text is copied first; the 40-character limit keeps it
// within buf. Parsing stops at the first unusable character: "12*" gives 12, "***" gives 0.
double parse_number(std::string_view raw) {
  std::string_view t = trim_blanks(raw);
  if (t.empty() || t.size() > 40) return 0.0;
  char buf[48];
  std::memcpy(buf, t.data(), t.size());
  buf[t.size()] = '\0';
  char* end = nullptr;
  const double v = std::strtod(buf, &end);
  // Text such as "inf" or "nan", or a number beyond double's range, also reads as 0.
  return std::isfinite(v) ? v : 0.0;
}

}  // namespace

Value decode_field(const FieldSpec& field, std::string_view raw) {
  switch (field.type) {
    case FieldType::character:
    case FieldType::memo: return std::string(raw);
    case FieldType::date: return Date::from_dtos(raw).value_or(Date{});
    case FieldType::numeric: return parse_number(raw);
    case FieldType::logical: {
      const char c = raw.empty() ? ' ' : raw[0];
      return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
  }
  return std::string(raw);
}

std::string display_field(const FieldSpec& field, std::string_view raw) {
  switch (field.type) {
    case FieldType::date: {
      const auto d = Date::from_dtos(raw);
      return d ? d->text() : std::string(raw);
    }
    // A block number that cannot be decoded shows as blanks, just like no memo.
    case FieldType::memo: return decode_memo_block(raw).value_or(0) != 0 ? "<memo>" : "      ";
    default: return std::string(raw);
  }
}

EncodeOutcome encode_field(const FieldSpec& field, const Value& value, char* out) {
  const size_t len = static_cast<size_t>(field.length);
  switch (field.type) {
    case FieldType::character: {
      if (!is_text(value)) return EncodeOutcome::type_mismatch;
      const std::string& s = std::get<std::string>(value);
      const size_t n = std::min(len, s.size());
      std::memcpy(out, s.data(), n);
      std::memset(out + n, ' ', len - n);
      return EncodeOutcome::ok;
    }
    case FieldType::date: {
      if (!is_date(value)) return EncodeOutcome::type_mismatch;
      const std::string s = std::get<Date>(value).dtos();
      std::memcpy(out, s.data(), 8);
      return EncodeOutcome::ok;
    }
    case FieldType::logical:
      if (!is_logical(value)) return EncodeOutcome::type_mismatch;
      out[0] = std::get<bool>(value) ? 'T' : 'F';
      return EncodeOutcome::ok;
    case FieldType::numeric: {
      if (!is_number(value)) return EncodeOutcome::type_mismatch;
      double v = std::get<double>(value);
      char buf[400];
      int n = -1;
      // Values failing this test leave n at -1 and end as asterisks; the bound also keeps the
      // printed digits inside buf.
      if (std::isfinite(v) && std::fabs(v) < 1e300) {
        // Round at the stored decimals first, so -0.001 with no decimals
        // stores "0", not "-0".
        const double scale = std::pow(10.0, field.decimals);
        double r = std::round(v * scale) / scale;
        if (!std::isfinite(r)) r = v;
        // Negative zero compares equal to 0.0, so this assignment drops its sign.
        if (r == 0.0) r = 0.0;
        n = std::snprintf(buf, sizeof buf, "%*.*f", field.length, field.decimals, r);
      }
      // The width pads short numbers, so n is never below len. With length 5 and 2 decimals,
      // 3.14159 stores " 3.14", while 1234.5 needs seven characters and stores "*****".
      if (n < 0 || static_cast<size_t>(n) > len) {
        std::memset(out, '*', len);
        return EncodeOutcome::overflow;
      }
      std::memcpy(out, buf, len);
      return EncodeOutcome::ok;
    }
    case FieldType::memo: return EncodeOutcome::type_mismatch;
  }
  return EncodeOutcome::type_mismatch;
}

std::string encode_memo_block(uint32_t block) {
  if (block == 0) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%10u", static_cast<unsigned>(block));
  return buf;
}

std::optional<uint32_t> decode_memo_block(std::string_view raw) {
  std::string_view t = trim_blanks(raw);
  // Some writers pad with NULs instead of blanks.
  while (!t.empty() && t.back() == '\0') t.remove_suffix(1);
  while (!t.empty() && t.front() == '\0') t.remove_prefix(1);
  if (t.empty()) return 0u;
  uint64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<uint64_t>(c - '0');
    // Checked at each digit, so v cannot wrap around in 64 bits however long the text is.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<uint32_t>(v);
}

}  // namespace varn::db
