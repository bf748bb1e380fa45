#include "passwords/setting_passwords.h"

#include <string>

#include "suite/password_scrambling.h"

namespace varn {

Status check_setting_passwords(const Settings& settings) {
  // The table holds pointers into settings, so no password is copied. Its order decides which
  // setting is reported when several fail.
  const std::pair<const char*, const std::string*> passwords[] = {
      {"master_password", &settings.master_password},
      {"sample_password_1", &settings.sample_password_1},
      {"sample_password_2", &settings.sample_password_2},
  };
  for (const auto& [key, password] : passwords) {
    if (!password_can_match(*password)) {
      return Status::invalid(std::string("setting ") + key +
                             ": could never be matched at the password prompt (it may not begin "
                             "with \"!\" nor end with the character of code 32 + its length)");
    }
  }
  return Status::ok();
}

}  // namespace varn
