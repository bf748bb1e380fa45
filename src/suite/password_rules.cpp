#include "suite/password_rules.h"

#include "platform/values/ascii_text.h"
#include "suite/password_scrambling.h"

namespace varn {

bool program_field_valid(const std::string& value) {
  const std::string_view t = trim_blanks(value);
  return t.empty() || (t.find("VARN") != std::string_view::npos && t.size() > 5);
}

std::string password_refusal(const std::string& value, int stored_width) {
  const std::string_view typed = trim_blanks(value);
  if (typed.empty()) return "";
  // The scrambled form is as long as the trimmed password.
  if (static_cast<int>(typed.size()) > stored_width)
    return "This password could never be matched: the password file keeps only " +
           std::to_string(stored_width) + " characters";
  if (password_can_match(typed)) return "";
  if (typed.front() == '!') return "This password could never be matched: it may not begin with !";
  return "This password could never be matched: with " + std::to_string(typed.size()) +
         " characters it may not end with " + std::string(1, typed.back());
}

}  // namespace varn
