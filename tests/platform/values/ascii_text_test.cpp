#include "platform/values/ascii_text.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

// Only a-z fold: code page 437 letters (0x84 is a small a with diaeresis)
// stay as they are, whatever the locale, and so do key codes beyond a byte.
TEST(AsciiText, OnlyTheLettersAToZBecomeCapitals) {
  EXPECT_EQ(ascii_upper(std::string_view("varn\x84pos-1 z{")), "VARN\x84POS-1 Z{");
  EXPECT_EQ(ascii_upper('`'), '`');
  EXPECT_EQ(ascii_upper(static_cast<char>(0xE1)), static_cast<char>(0xE1));
  EXPECT_EQ(ascii_upper('r'), 'R');
  EXPECT_EQ(ascii_upper(int{'q'}), 'Q');
  EXPECT_EQ(ascii_upper(286 + 'a'), 286 + 'a');
  EXPECT_EQ(ascii_upper(-4), -4);
}

TEST(AsciiText, OnlyBlanksAreTrimmed) {
  struct Case {
    std::string_view text, both, right;
  } cases[] = {
      {"", "", ""},
      {"    ", "", ""},
      {"  VARN  ", "VARN", "  VARN"},
      {"\tVARN \r", "\tVARN \r", "\tVARN \r"},
      {"A B", "A B", "A B"},
      // Runs of blanks eight at a time and the rest one by one, in names as
      // the tables hold them.
      {"USER 0000001                  ", "USER 0000001", "USER 0000001"},
      {"X       ", "X", "X"},
      {"XY        Z        ", "XY        Z", "XY        Z"},
      {"                 ", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_blanks(c.text), c.both) << '"' << c.text << '"';
    EXPECT_EQ(trim_right_blanks(c.text), c.right) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace varn
