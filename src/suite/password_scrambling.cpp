#include "suite/password_scrambling.h"

#include "platform/values/ascii_text.h"

namespace varn {

namespace {

std::string shift(std::string_view text, int direction) {
  const std::string_view t = trim_blanks(text);
  std::string out(t.size(), '\0');
  for (size_t i = 0; i < t.size(); ++i) {
    const int position = static_cast<int>(i % 256) + 1;
    out[i] = static_cast<char>((static_cast<unsigned char>(t[i]) + direction * position) & 0xFF);
  }
  return out;
}

}  // namespace

std::string scramble_password(std::string_view text) { return shift(text, -1); }
std::string unscramble_password(std::string_view text) { return shift(text, +1); }

bool password_can_match(std::string_view password) {
  const std::string stored = scramble_password(password);
  return stored.empty() || (stored.front() != ' ' && stored.back() != ' ');
}

}  // namespace varn
