// Single-byte text helpers of the suite's names, keys and fields: case is
// folded for the letters a-z only (never through the locale, which the
// program sets for the terminal), and the blanks trimmed are code 32 only.
#pragma once

#include <string>
#include <string_view>

namespace varn {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A key code: the letters a-z as their capitals, every other code as it is.
constexpr int ascii_upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// The text without blanks at either end.
constexpr std::string_view trim_blanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The text without blanks at its end.
constexpr std::string_view trim_right_blanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : text.substr(0, last + 1);
}

}  // namespace varn
