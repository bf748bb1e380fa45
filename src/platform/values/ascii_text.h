// Single-byte text helpers of the suite's names, keys and fields: case is
// folded for the letters a-z only (never through the locale, which the
// program sets for the terminal), and the blanks trimmed are code 32 only.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace varn {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A key code: the letters a-z as their capitals, every other code as it is.
constexpr int ascii_upper(int key) { return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key; }

inline std::string ascii_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_upper(c);
  return out;
}

// The text cut or blank-filled on the right to exactly width characters
// (none when width is not positive).
inline std::string padded(std::string_view text, int width) {
  if (width <= 0) return {};
  std::string out(text.substr(0, static_cast<size_t>(width)));
  out.resize(static_cast<size_t>(width), ' ');
  return out;
}

// The text without blanks at its end. Inline, eight blanks a step at run
// time: the checker trims a field of every record of tables of millions,
// and names are mostly blanks on the right.
constexpr std::string_view trim_right_blanks(std::string_view text) {
  size_t end = text.size();
  if (!std::is_constant_evaluated()) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
    for (uint64_t w; end >= 8; end -= 8) {
      std::memcpy(&w, text.data() + end - 8, 8);
      if (w != kEightBlanks) break;
    }
  }
  while (end > 0 && text[end - 1] == ' ') --end;
  return text.substr(0, end);
}

// The text without blanks at either end.
constexpr std::string_view trim_blanks(std::string_view text) {
  const std::string_view right = trim_right_blanks(text);
  size_t first = 0;
  while (first < right.size() && right[first] == ' ') ++first;
  return right.substr(first);
}

}  // namespace varn
