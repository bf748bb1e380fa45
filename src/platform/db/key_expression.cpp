#include "platform/db/key_expression.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/values/ascii_text.h"

namespace varn::db {

struct KeyExpression::Term {
  enum class Kind { field, literal, function };
  Kind kind = Kind::literal;
  int field = -1;                      // Kind::field: index into the table's fields
  FieldType field_type = FieldType::character;
  int offset = 0, length = 0;          // Kind::field: where it lies in the record
  std::string text;                    // Kind::literal: the text; Kind::function: its name
  const Function* function = nullptr;  // Kind::function: the registered entry
};

namespace {

bool is_name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
void skip_blanks(std::string_view text, size_t& i) {
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
}

// A numeric field's stored text as a number: blanks are 0, and so is a value
// that overflowed its width (stored as '*').
double parse_number(std::string_view raw) {
  size_t b = 0, e = raw.size();
  while (b < e && raw[b] == ' ') ++b;
  while (e > b && raw[e - 1] == ' ') --e;
  if (b == e) return 0.0;
  const char* first = raw.data() + b;
  const char* last = raw.data() + e;
  if (*first == '+') ++first;
  double v = 0.0;
  auto r = std::from_chars(first, last, v);
  if (r.ec != std::errc()) return 0.0;
  return v;
}

bool is_true(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

Value field_value(const RecordView& record, int field, FieldType type) {
  std::string_view raw = record.raw(field);
  switch (type) {
    case FieldType::character: return std::string(raw);
    case FieldType::date: {
      // A stored date that is not a date reads as the empty date, as blanks do.
      auto d = Date::from_dtos(raw);
      return d ? *d : Date();
    }
    case FieldType::numeric: return parse_number(raw);
    case FieldType::logical: return !raw.empty() && is_true(raw[0]);
    case FieldType::memo: return std::string();
  }
  return std::monostate();
}

// "+" of two values: texts join, numbers add, a date plus a number of days
// is a date. Anything else cannot be evaluated (nil).
Value add(Value a, const Value& b) {
  if (is_text(a) && is_text(b)) {
    std::get<std::string>(a) += std::get<std::string>(b);
    return a;
  }
  if (is_number(a) && is_number(b)) return std::get<double>(a) + std::get<double>(b);
  if (is_date(a) && is_number(b)) {
    const Date& d = std::get<Date>(a);
    if (d.empty()) return d;
    return Date::from_julian(d.julian() + static_cast<int64_t>(std::get<double>(b)));
  }
  if (is_number(a) && is_date(b)) return add(b, a);
  return std::monostate();
}

}  // namespace

KeyExpression::KeyExpression(KeyExpression&&) noexcept = default;
KeyExpression& KeyExpression::operator=(KeyExpression&&) noexcept = default;
KeyExpression::~KeyExpression() = default;

Result<KeyExpression> KeyExpression::parse(std::string_view text,
                                           const std::vector<FieldLayout>& fields,
                                           const Functions& functions) {
  KeyExpression expr;
  expr.text_ = std::string(text);
  expr.functions_ = &functions;
  size_t i = 0;
  for (;;) {
    skip_blanks(text, i);
    if (i >= text.size()) return Status::invalid(std::string(text));
    Term term;
    const char c = text[i];
    if (c == '"' || c == '\'') {
      size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return Status::invalid(std::string(text.substr(i)));
      term.kind = Term::Kind::literal;
      term.text = std::string(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (is_name_start(c)) {
      size_t start = i;
      while (i < text.size() && is_name_char(text[i])) ++i;
      std::string name = ascii_upper(text.substr(start, i - start));
      size_t after = i;
      skip_blanks(text, after);
      if (after < text.size() && text[after] == '(') {
        ++after;
        skip_blanks(text, after);
        // Registered functions take no arguments.
        if (after >= text.size() || text[after] != ')') {
          return Status::invalid(std::string(text.substr(start)));
        }
        auto it = functions.find(name);
        if (it == functions.end()) return Status::invalid(name);
        term.kind = Term::Kind::function;
        term.text = name;
        term.function = &it->second;
        i = after + 1;
      } else {
        auto it = std::find_if(fields.begin(), fields.end(), [&](const FieldLayout& f) {
          return ascii_upper(f.spec.name) == name;
        });
        if (it == fields.end()) return Status::invalid(name);
        term.kind = Term::Kind::field;
        term.field = static_cast<int>(it - fields.begin());
        term.field_type = it->spec.type;
        term.offset = it->offset;
        term.length = it->spec.length;
      }
    } else {
      return Status::invalid(std::string(text.substr(i)));
    }
    expr.terms_.push_back(std::move(term));
    skip_blanks(text, i);
    if (i >= text.size()) break;
    if (text[i] != '+') return Status::invalid(std::string(text.substr(i)));
    ++i;
  }
  return expr;
}

Value KeyExpression::term_value(const Term& t, const RecordView& record) {
  switch (t.kind) {
    case Term::Kind::field: return field_value(record, t.field, t.field_type);
    case Term::Kind::literal: return t.text;
    case Term::Kind::function: return (*t.function)();
  }
  return std::monostate();
}

Value KeyExpression::evaluate(const RecordView& record) const {
  Value result;
  for (size_t i = 0; i < terms_.size(); ++i) {
    Value v = term_value(terms_[i], record);
    if (std::holds_alternative<std::monostate>(v)) return v;
    result = i == 0 ? std::move(v) : add(std::move(result), v);
    if (std::holds_alternative<std::monostate>(result)) return result;
  }
  return result;
}

char KeyExpression::type(const RecordView& record) const {
  if (terms_.size() == 1 && terms_[0].kind == Term::Kind::field &&
      terms_[0].field_type == FieldType::memo) {
    return 'M';
  }
  return type_letter(evaluate(record));
}

std::string KeyExpression::key_bytes(const Value& value, int key_size, int decimals) {
  const size_t k = static_cast<size_t>(std::max(key_size, 0));
  std::string out;
  switch (value.index()) {
    case 1: out = std::get<std::string>(value); break;
    case 3: out = std::get<Date>(value).dtos(); break;
    case 4: out.assign(1, std::get<bool>(value) ? 'T' : 'F'); break;
    case 2: {
      double v = std::get<double>(value);
      const int d = std::clamp(decimals, 0, 15);
      // The magnitude is written with leading zeros; a negative value then has
      // every byte but '.' mirrored (0x5C - byte), which puts all negatives
      // below all positives and larger magnitudes first among negatives.
      // A value that rounds to zero is not negative.
      char buf[400];
      int n = std::isfinite(v) ? std::snprintf(buf, sizeof buf, "%.*f", d, std::fabs(v)) : -1;
      if (n < 0 || static_cast<size_t>(n) > k) {
        return std::string(k, '*');  // too wide for the key, as a too-wide field stores
      }
      const bool negative = v < 0 && std::strspn(buf, "0.") != static_cast<size_t>(n);
      out.assign(k - static_cast<size_t>(n), '0');
      out.append(buf, static_cast<size_t>(n));
      if (negative) {
        for (char& c : out) {
          if (c != '.') c = static_cast<char>(0x5C - static_cast<unsigned char>(c));
        }
      }
      return out;
    }
    default: break;
  }
  out.resize(k, ' ');
  return out;
}

void KeyExpression::key_into(const RecordView& record, int key_size, int decimals,
                             std::string& out) const {
  out.clear();
  // Character fields, literals and functions that answer text are joined in
  // place. At the first term of another kind the rest takes the general path,
  // carrying what was joined so far, so that each function runs once per key.
  for (size_t i = 0; i < terms_.size(); ++i) {
    const Term& t = terms_[i];
    if (t.kind == Term::Kind::field && t.field_type == FieldType::character) {
      out.append(record.raw(t.field));
      continue;
    }
    if (t.kind == Term::Kind::literal) {
      out.append(t.text);
      continue;
    }
    Value v = term_value(t, record);
    if (is_text(v)) {
      out.append(std::get<std::string>(v));
      continue;
    }
    Value acc = i == 0 ? std::move(v) : add(Value(out), v);
    for (size_t j = i + 1; j < terms_.size() && !std::holds_alternative<std::monostate>(acc); ++j) {
      Value w = term_value(terms_[j], record);
      acc = std::holds_alternative<std::monostate>(w) ? Value() : add(std::move(acc), w);
    }
    out = key_bytes(acc, key_size, decimals);
    return;
  }
  out.resize(static_cast<size_t>(std::max(key_size, 0)), ' ');
}

int KeyExpression::record_span(int key_size) const {
  if (terms_.empty() || key_size <= 0) return -1;
  int start = -1, end = -1;
  for (const Term& t : terms_) {
    if (t.kind != Term::Kind::field || t.field_type != FieldType::character) return -1;
    if (start < 0) {
      start = t.offset;
    } else if (t.offset != end) {
      return -1;
    }
    end = t.offset + t.length;
  }
  return end - start >= key_size ? start : -1;
}

bool KeyExpression::uses_field(int field_index) const {
  return std::any_of(terms_.begin(), terms_.end(), [&](const Term& t) {
    return t.kind == Term::Kind::field && t.field == field_index;
  });
}

}  // namespace varn::db
