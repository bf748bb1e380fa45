/*
 * Scans text from left to right, copying printable ASCII and complete UTF-8 characters and
 * spelling out other bytes in hex. When a multi-byte check fails, only the current byte is escaped
 * and the scan resumes at the next one.
 */
#include "platform/terminal/escaped_text.h"

#include <cstdint>
#include <cstdio>

namespace varn {

namespace {

void append_escaped(std::string& out, uint8_t byte) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "\\x%02X", byte);
  out += hex;
}

// The length of the valid UTF-8 character at text[i] that is no control
// (U+0080 to U+009F are C1 controls), or 0.
size_t printable_character(std::string_view text, size_t i) {
  const auto lead = static_cast<uint8_t>(text[i]);
  const size_t extra = lead >= 0xC2 && lead <= 0xDF   ? 1
                       : lead >= 0xE0 && lead <= 0xEF ? 2
                       : lead >= 0xF0 && lead <= 0xF4 ? 3
                                                      : 0;
  // i + extra is the character's last byte, so one cut off by the end of the text is refused
  // before any read past it.
  if (extra == 0 || i + extra >= text.size()) return 0;
  char32_t c = lead & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3F);
  }
  static constexpr char32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past Unicode's end: E0 80 80 decodes to 0, below
  // the 0x800 that three bytes need.
  if (c < kLeast[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  // C2 9B decodes to U+009B and is refused, so it comes out as \xC2\x9B.
  if (c <= 0x9F) return 0;
  return extra + 1;
}

}  // namespace

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<uint8_t>(text[i]);
    if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
    } else if (const size_t n = b >= 0x80 ? printable_character(text, i) : 0; n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      append_escaped(out, b);
      ++i;
    }
  }
  return out;
}

}  // namespace varn
