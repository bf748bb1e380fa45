#include "suite/password_scrambling.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(Crypt, ShiftsEachCharacterByItsPosition) {
  EXPECT_EQ(scramble_password("abc"), "```");
  EXPECT_EQ(unscramble_password("```"), "abc");
  EXPECT_EQ(scramble_password("VARN"), "U?OJ");
  // Codes wrap modulo 256 both ways.
  EXPECT_EQ(scramble_password(std::string("\x01\x01", 2)), std::string("\x00\xFF", 2));
  EXPECT_EQ(unscramble_password(std::string("\xFF\xFF", 2)), std::string("\x00\x01", 2));
}

TEST(Crypt, TrimsBlanksOnlyAtTheEnds) {
  EXPECT_EQ(scramble_password(""), "");
  EXPECT_EQ(scramble_password("       "), "");
  EXPECT_EQ(unscramble_password("   "), "");
  EXPECT_EQ(scramble_password("  abc  "), "```");
  EXPECT_EQ(unscramble_password("```    "), "abc");
  // A blank inside the password is a character like any other.
  EXPECT_EQ(scramble_password("a b"), std::string("`\x1E") + "_");
  // Tabs are not blanks.
  EXPECT_EQ(scramble_password("\tA").size(), 2u);
}

TEST(Crypt, RoundTripsEveryByteThatCanBeMatched) {
  for (int c = 0; c < 256; ++c) {
    for (int len = 1; len <= 7; ++len) {
      std::string p(len, 'x');
      p[len - 1] = static_cast<char>(c);
      if (p.back() == ' ') continue;  // trimmed away before scrambling
      SCOPED_TRACE(testing::Message() << "last byte " << c << ", length " << len);
      // A stored value is read back with its padding, as the field holds it.
      std::string stored = scramble_password(p);
      stored.resize(7, ' ');
      EXPECT_EQ(unscramble_password(stored) == p, password_can_match(p));
    }
  }
}

TEST(Crypt, PasswordsWhoseScrambledFormHasAnOuterBlankNeverReadBack) {
  struct Case {
    const char* password;
    bool matchable;
  } cases[] = {
      {"!ABC", false},    // "!" - 1 is a blank at the front
      {"ABCDEF'", false}, // 7 characters: "'" is 32 + 7
      {"AB\"", true},     // '"' is 32 + 2, not 32 + 3
      {"AB#", false},     // '#' is 32 + 3
      {"!", false},
      {"A!", true},
      {"SECRET", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    EXPECT_EQ(password_can_match(c.password), c.matchable);
    std::string stored = scramble_password(c.password);
    stored.resize(7, ' ');
    EXPECT_EQ(unscramble_password(stored) == c.password, c.matchable);
  }
}

}  // namespace
}  // namespace varn
