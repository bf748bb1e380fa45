/*
 * Takes key expressions from text to key bytes on one hand-built record, whose layout and contents
 * must agree byte for byte. Expressions are parsed against a Fixture's fields and functions,
 * evaluated on a RecordView, then turned into fixed-width keys by key_bytes or directly by
 * key_into, which must agree. The Fixture counts function calls so that the two routes can be
 * compared.
 */
#include "platform/db/key_expression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varn::db {
namespace {

// NAME C10, AMOUNT N8.2, WHEN D8, OK L1, NOTE M10.
std::vector<FieldLayout> test_fields() {
  // The last number is the field's offset in the record; byte 0 stands before the first field. An
  // offset is the previous one plus that field's width: 1 + 10 = 11, 11 + 8 = 19, 19 + 8 = 27, 27
  // + 1 = 28.
  std::vector<FieldLayout> f = {
      {{"NAME", FieldType::character, 10, 0}, 1},
      {{"AMOUNT", FieldType::numeric, 8, 2}, 11},
      {{"WHEN", FieldType::date, 8, 0}, 19},
      {{"OK", FieldType::logical, 1, 0}, 27},
      {{"NOTE", FieldType::memo, 10, 0}, 28},
  };
  return f;
}
// 38 bytes in all. The padding counts: a literal of another width would shift the fields behind
// it.
const std::string kRecord = std::string(" ") + "SMITH     " + "  -12.50" + "20260315" + "T" +
                            "         1";

struct Fixture {
  std::vector<FieldLayout> fields = test_fields();
  int calls = 0;
  KeyExpression::Functions functions;
  // The lambdas capture this, so a copied Fixture would go on counting in the original. FCINDEX
  // and FNINDEX return values that leave a sum unchanged; NOTHING returns nil.
  Fixture() {
    functions["FCINDEX"] = [this] { ++calls; return Value(std::string()); };
    functions["FNINDEX"] = [this] { ++calls; return Value(0.0); };
    functions["NOTHING"] = [] { return Value(); };
  }
  RecordView record() const { return RecordView(kRecord, fields, 7); }
};

TEST(KeyExpression, EvaluatesAndTypesTerms) {
  Fixture fx;
  struct Case {
    const char* text;
    Value value;
    char type;
  };
  // Operands that + cannot join still parse; they evaluate to nil with type U. NOTE alone gives an
  // empty string although the record holds text there.
  const Case cases[] = {
      {"NAME", std::string("SMITH     "), 'C'},
      {" name + 'x' ", std::string("SMITH     x"), 'C'},
      {"\"A\"+NAME+FCINDEX()", std::string("ASMITH     "), 'C'},
      {"Name + fcindex ( )", std::string("SMITH     "), 'C'},
      {"AMOUNT", -12.5, 'N'},
      {"AMOUNT+FNINDEX()", -12.5, 'N'},
      {"WHEN", Date::from_ymd(2026, 3, 15), 'D'},
      {"OK", true, 'L'},
      {"NOTE", std::string(), 'M'},
      {"NOTE+NAME", std::string("SMITH     "), 'C'},
      {"NAME+AMOUNT", Value(), 'U'},
      {"OK+NAME", Value(), 'U'},
      {"WHEN+WHEN", Value(), 'U'},
      {"NAME+NOTHING()", Value(), 'U'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = KeyExpression::parse(c.text, fx.fields, fx.functions);
    ASSERT_TRUE(e.is_ok()) << e.status().to_string();
    EXPECT_EQ(e->evaluate(fx.record()), c.value);
    EXPECT_EQ(e->type(fx.record()), c.type);
    EXPECT_EQ(e->text(), c.text);
  }
}

TEST(KeyExpression, FieldValuesAreReadFromTheStoredText) {
  Fixture fx;
  // As long as kRecord, so the fields are there but blank and must read as zero, an empty date and
  // false.
  std::string blank = " " + std::string(kRecord.size() - 1, ' ');
  auto amount = KeyExpression::parse("AMOUNT", fx.fields, fx.functions);
  auto when = KeyExpression::parse("WHEN", fx.fields, fx.functions);
  auto ok = KeyExpression::parse("OK", fx.fields, fx.functions);
  RecordView r(blank, fx.fields, 1);
  EXPECT_EQ(amount->evaluate(r), Value(0.0));
  EXPECT_EQ(when->evaluate(r), Value(Date()));
  EXPECT_EQ(ok->evaluate(r), Value(false));
  std::string stars = kRecord;
  stars.replace(11, 8, "********");  // a value too wide for its field
  EXPECT_EQ(amount->evaluate(RecordView(stars, fx.fields, 1)), Value(0.0));
}

TEST(KeyExpression, RefusesUnknownNamesAndBadText) {
  Fixture fx;
  struct Case {
    const char* text;
    const char* message;
  };
  // An unknown name is reported in capitals, however it was written. Bad syntax is reported as
  // source text: only the unread rest for NAME-AMOUNT, the whole text for NAME+.
  const Case cases[] = {
      {"NOSUCH", "NOSUCH"},
      {"NAME+nosuch", "NOSUCH"},
      {"NAME+NOFUNC()", "NOFUNC"},
      {"", ""},
      {"NAME+", "NAME+"},
      {"'open", "'open"},
      {"NAME NAME", "NAME"},
      {"FCINDEX(1)", "FCINDEX(1)"},
      {"NAME-AMOUNT", "-AMOUNT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = KeyExpression::parse(c.text, fx.fields, fx.functions);
    ASSERT_FALSE(e.is_ok());
    EXPECT_EQ(e.status().code(), Status::Code::invalid);
    EXPECT_EQ(e.status().message(), c.message);
  }
}

// The expected digits of a negative key. Subtracting from 0x5C turns '0' into ',' and '9' into
// '#', so a larger digit gives a smaller byte and -100 sorts before -1. These bytes also lie below
// '0', which puts negative keys before positive ones. 007 becomes ",,%".
std::string mirrored(std::string s) {
  for (char& c : s) {
    if (c != '.') c = static_cast<char>(0x5C - static_cast<unsigned char>(c));
  }
  return s;
}

TEST(KeyExpression, KeyBytes) {
  struct Case {
    const char* what;
    Value value;
    int size, decimals;
    std::string key;
  };
  // The size counts the decimal point, so 12.5 in 8 with 2 decimals has five digits before it. A
  // negative number that rounds to zero must give the plain zero key, not a mirrored one.
  const Case cases[] = {
      {"text padded", std::string("AB"), 5, 0, "AB   "},
      {"text cut", std::string("ABCDEF"), 3, 0, "ABC"},
      {"date", Date::from_ymd(2026, 3, 15), 8, 0, "20260315"},
      {"empty date", Date(), 8, 0, "        "},
      {"logical", true, 1, 0, "T"},
      {"number", 12.5, 8, 2, "00012.50"},
      {"integer", 42.0, 5, 0, "00042"},
      {"rounded", 2.345, 6, 1, "0002.3"},
      {"zero", 0.0, 4, 0, "0000"},
      {"negative", -12.5, 8, 2, mirrored("00012.50")},
      {"negative integer", -7.0, 3, 0, mirrored("007")},
      {"negative rounding to zero", -0.001, 6, 2, "000.00"},
      {"too wide", 123456.0, 5, 0, "*****"},
      {"nil", Value(), 3, 0, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KeyExpression::key_bytes(c.value, c.size, c.decimals), c.key);
  }
}

TEST(KeyExpression, NumericKeysSortInValueOrder) {
  // Ascending, with a pair of opposite values (-12.25 and 12.25) and fractions on both sides of
  // zero.
  const double values[] = {-1000, -100.5, -12.25, -1, -0.5, 0, 0.25, 1, 12.25, 999.99};
  std::vector<std::string> keys;
  for (double v : values) keys.push_back(KeyExpression::key_bytes(v, 10, 2));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
    // Bytes are compared unsigned, whatever the signedness of char.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) {
                                          return static_cast<unsigned char>(x) <
                                                 static_cast<unsigned char>(y);
                                        });
  }));
}

TEST(KeyExpression, KeyIntoMatchesTheValueAndCallsEachFunctionOnce) {
  Fixture fx;
  struct Case {
    const char* text;
    int size, decimals;
  };
  const Case cases[] = {
      {"NAME+FCINDEX()", 12, 0}, {"'K'+NAME", 8, 0},        {"AMOUNT+FNINDEX()", 8, 2},
      {"WHEN", 8, 0},            {"NOTE+NAME+FCINDEX()", 10, 0}, {"NAME+AMOUNT+FCINDEX()", 6, 0},
      {"OK", 1, 0},
  };
  // Shared by the cases and not empty at first, so key_into has to replace what it finds, not
  // append to it.
  std::string out = "left over";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto e = KeyExpression::parse(c.text, fx.fields, fx.functions);
    ASSERT_TRUE(e.is_ok());
    fx.calls = 0;
    const std::string expected = KeyExpression::key_bytes(e->evaluate(fx.record()), c.size, c.decimals);
    // The yardstick is what evaluate itself calls, even where the result is nil, as for
    // NAME+AMOUNT+FCINDEX().
    const int per_evaluation = fx.calls;
    fx.calls = 0;
    e->key_into(fx.record(), c.size, c.decimals, out);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(fx.calls, per_evaluation);
  }
}

TEST(KeyExpression, UsesField) {
  Fixture fx;
  // The quoted '-' is text, not an operator. Fields are asked for by their position in
  // test_fields: 0 is NAME, 2 is WHEN.
  auto e = KeyExpression::parse("NAME+'-'+WHEN", fx.fields, fx.functions);
  ASSERT_TRUE(e.is_ok());
  EXPECT_TRUE(e->uses_field(0));
  EXPECT_FALSE(e->uses_field(1));
  EXPECT_TRUE(e->uses_field(2));
  EXPECT_FALSE(e->uses_field(4));
}

}  // namespace
}  // namespace varn::db
