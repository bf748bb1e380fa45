// The passwords of the settings checked as the record form checks a typed one.
#include "passwords/setting_passwords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace varn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(SettingPasswords, OneThatCouldNeverBeMatchedStopsTheStartNamingTheSetting) {
  EXPECT_TRUE(check_setting_passwords(Settings{}));
  struct Case {
    std::string Settings::*field;
    std::string password;
    const char* key;
  };
  const Case cases[] = {
      {&Settings::master_password, "!OPEN", "master_password"},
      {&Settings::sample_password_1, "AB#", "sample_password_1"},       // 3 characters, the last 32 + 3
      {&Settings::sample_password_2, "SECRET'", "sample_password_2"},   // 7, the last 32 + 7
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Settings s;
    s.*c.field = c.password;
    const Status st = check_setting_passwords(s);
    ASSERT_FALSE(st);
    EXPECT_THAT(st.message(), HasSubstr(std::string("setting ") + c.key + ": could never be matched"));
    EXPECT_THAT(st.message(), Not(HasSubstr(c.password)));
  }
}

}  // namespace
}  // namespace varn
