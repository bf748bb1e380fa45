/*
 * Checks Date against known day numbers, its text forms and the parsing of stored text, then how a
 * Value names and shows its type. An empty Date is a value in its own right: it prints as blanks
 * and is read back from blanks, while text that is no date gives nullopt.
 */
#include "platform/values/date.h"

#include <gtest/gtest.h>

#include "platform/values/value.h"

namespace varn {
namespace {

TEST(Date, JulianDayNumbers) {
  EXPECT_EQ(Date::from_ymd(2000, 1, 1).julian(), 2451545);
  EXPECT_EQ(Date::from_ymd(1900, 3, 1).julian(), 2415080);
  EXPECT_EQ(Date::from_ymd(1582, 10, 15).julian(), 2299161);
  EXPECT_EQ(Date::from_ymd(2000, 1, 1).weekday(), 6);  // a Saturday
}

// The number must grow by exactly one from each day to the next, across month ends, the leap day
// of 2000 and the missing ones of 1900, 2100 and 2200. ASSERT stops at the first bad day, since
// one slip would make the days after it fail too.
TEST(Date, EveryDayOfFourCenturiesComesBackFromItsNumber) {
  int64_t expected = Date::from_ymd(1900, 1, 1).julian();
  for (int y = 1900; y < 2300; ++y)
    for (int m = 1; m <= 12; ++m)
      for (int d = 1; d <= days_in_month(y, m); ++d) {
        const Date date = Date::from_ymd(y, m, d);
        ASSERT_EQ(date.julian(), expected++) << y << "-" << m << "-" << d;
        ASSERT_EQ(date.year(), y);
        ASSERT_EQ(date.month(), m);
        ASSERT_EQ(date.day(), d);
      }
}

TEST(Date, TextForms) {
  EXPECT_EQ(Date::from_ymd(2026, 3, 7).text(), "03/07/26");
  EXPECT_EQ(Date::from_ymd(2000, 12, 31).text(), "12/31/00");
  // An empty date keeps the eight columns of a full one.
  EXPECT_EQ(Date{}.text(), "  /  /  ");
  EXPECT_EQ(Date::from_ymd(1999, 1, 2).dtos(), "19990102");
  EXPECT_EQ(Date{}.dtos(), "        ");
}

TEST(Date, ParsingStoredDates) {
  const std::pair<const char*, std::optional<Date>> cases[] = {
      {"20261220", Date::from_ymd(2026, 12, 20)},
      {"20000229", Date::from_ymd(2000, 2, 29)},
      {"        ", Date{}},
      {"19000229", std::nullopt},  // no leap day in 1900
      {"20261301", std::nullopt},
      {"20261200", std::nullopt},
      {"2026122", std::nullopt},
      {"2026 220", std::nullopt},
      {"2026122x", std::nullopt},
  };
  for (const auto& [text, date] : cases) EXPECT_EQ(Date::from_dtos(text), date) << text;
}

TEST(Value, TypeLettersAndDisplayText) {
  EXPECT_EQ(type_letter(Value{}), 'U');
  EXPECT_EQ(type_letter(Value(std::string("x"))), 'C');
  EXPECT_EQ(type_letter(Value(1.0)), 'N');
  EXPECT_EQ(type_letter(Value(Date{})), 'D');
  EXPECT_EQ(type_letter(Value(true)), 'L');
  EXPECT_EQ(display_text(Value(7.0)), "7");
  EXPECT_EQ(display_text(Value(0.25)), "0.25");
  EXPECT_EQ(display_text(Value(Date::from_ymd(2026, 1, 5))), "01/05/26");
  EXPECT_EQ(display_text(Value(false)), ".F.");
  EXPECT_EQ(display_text(Value{}), "NIL");
}

}  // namespace
}  // namespace varn
