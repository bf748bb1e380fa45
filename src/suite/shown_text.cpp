#include "suite/shown_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/screen/cp437.h"

namespace varn {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kJsonHex[] = "0123456789abcdef";

void escape_byte(std::string& out, unsigned char c) {
  out += "\\x";
  out += kHex[c >> 4];
  out += kHex[c & 15];
}

// The length of the valid UTF-8 sequence at text[i] (1-4) and its scalar,
// or 0 when the bytes there are no UTF-8 (overlong forms, surrogates and
// scalars past U+10FFFF included).
size_t utf8_sequence(std::string_view text, size_t i, char32_t& scalar) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  size_t n = 0;
  char32_t least = 0;
  if (c < 0x80) {
    scalar = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, scalar = c & 0x1F, least = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, scalar = c & 0x0F, least = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, scalar = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    scalar = (scalar << 6) | (d & 0x3F);
  }
  if (scalar < least || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF)) return 0;
  return n;
}

bool control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string table_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      escape_byte(out, c);
    } else {
      append_utf8(out, cp437_to_unicode(c));
    }
  }
  return out;
}

std::string printable_text(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    char32_t scalar = 0;
    const size_t n = utf8_sequence(bytes, i, scalar);
    if (n == 0 || control(scalar)) {
      for (size_t k = 0; k < std::max<size_t>(n, 1); ++k) escape_byte(out, static_cast<unsigned char>(bytes[i + k]));
      i += std::max<size_t>(n, 1);
      continue;
    }
    out.append(bytes.substr(i, n));
    i += n;
  }
  return out;
}

std::string json_string(std::string_view bytes) {
  std::string out = "\"";
  for (size_t i = 0; i < bytes.size();) {
    char32_t scalar = 0;
    const size_t n = utf8_sequence(bytes, i, scalar);
    if (n == 0) {
      out += "\\\\x";
      out += kHex[static_cast<unsigned char>(bytes[i]) >> 4];
      out += kHex[static_cast<unsigned char>(bytes[i]) & 15];
      ++i;
      continue;
    }
    if (scalar == '"') {
      out += "\\\"";
    } else if (scalar == '\\') {
      out += "\\\\";
    } else if (scalar == '\n') {
      out += "\\n";
    } else if (scalar == '\t') {
      out += "\\t";
    } else if (control(scalar)) {
      out += "\\u00";
      out += kJsonHex[scalar >> 4];
      out += kJsonHex[scalar & 15];
    } else {
      out.append(bytes.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

}  // namespace varn
