#include "platform/screen/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace varn {

namespace {

// Byte -> Unicode scalar, 16 bytes a row as in the printed chart, so that a
// wrong glyph shows by eye. 0x00 is U+0000 here (the table's own value); the
// screen shows it as a blank.
constexpr std::array<char32_t, 256> kGlyphs = {
    /* 0x00 */ 0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //  ☺☻♥♦♣♠•◘○◙♂♀♪♫☼
    /* 0x10 */ 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // ►◄↕‼¶§▬↨↑↓→←∟↔▲▼
    /* 0x20 */ 0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //  !"#$%&'()*+,-./
    /* 0x30 */ 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 0123456789:;<=>?
    /* 0x40 */ 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047, 0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // @ABCDEFGHIJKLMNO
    /* 0x50 */ 0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // PQRSTUVWXYZ[\]^_
    /* 0x60 */ 0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // `abcdefghijklmno
    /* 0x70 */ 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077, 0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // pqrstuvwxyz{|}~⌂
    /* 0x80 */ 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // ÇüéâäàåçêëèïîìÄÅ
    /* 0x90 */ 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // ÉæÆôöòûùÿÖÜ¢£¥₧ƒ
    /* 0xA0 */ 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // áíóúñÑªº¿⌐¬½¼¡«»
    /* 0xB0 */ 0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // ░▒▓│┤╡╢╖╕╣║╗╝╜╛┐
    /* 0xC0 */ 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // └┴┬├─┼╞╟╚╔╩╦╠═╬╧
    /* 0xD0 */ 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // ╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀
    /* 0xE0 */ 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // αßΓπΣσµτΦΘΩδ∞φε∩
    /* 0xF0 */ 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // ≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ (no-break space)
};

// Other characters typed for the same IBM glyph. (U+2022, also offered for
// the bullets 0xF9/0xFA, is byte 0x07's own glyph and stays with it.)
constexpr std::pair<char32_t, uint8_t> kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for sharp s
    {0x03BC, 0xE6},  // Greek mu for micro sign
    {0x2208, 0xEE},  // element of for epsilon
    {0x03D5, 0xED},  // phi symbol
    {0x2205, 0xED},  // empty set
    {0x2126, 0xEA},  // ohm sign for omega
};

using Entry = std::pair<char32_t, uint8_t>;
constexpr size_t kReverseSize = 256 + std::size(kAliases);

// The reverse map, built from the same table so the two directions cannot
// disagree: sorted by code point for a binary search.
constexpr std::array<Entry, kReverseSize> build_reverse() {
  std::array<Entry, kReverseSize> r{};
  for (size_t i = 0; i < 256; ++i) r[i] = {kGlyphs[i], static_cast<uint8_t>(i)};
  for (size_t i = 0; i < std::size(kAliases); ++i) r[256 + i] = kAliases[i];
  std::sort(r.begin(), r.end());
  return r;
}

constexpr std::array<Entry, kReverseSize> kReverse = build_reverse();

constexpr bool reverse_is_one_to_one() {
  for (size_t i = 1; i < kReverse.size(); ++i) {
    if (kReverse[i].first == kReverse[i - 1].first) return false;
  }
  return true;
}
static_assert(reverse_is_one_to_one(), "a code point stands for two bytes");

char box_fallback(uint8_t b) {
  switch (b) {
    case 0xB3: case 0xBA: return '|';
    case 0xC4: case 0xCD: return '-';
    case 0xB0: case 0xB1: case 0xB2: case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF:
    case 0xFE:
      return '#';
    default: return (b >= 0xB4 && b <= 0xDA) ? '+' : '?';
  }
}

}  // namespace

char32_t cp437_to_unicode(uint8_t byte) { return kGlyphs[byte]; }

char32_t cp437_display(uint8_t byte) { return byte == 0 ? U' ' : kGlyphs[byte]; }

// The box lines, blocks and shades (U+2500-U+25FF), which the program's own
// screens are drawn with, by direct look-up: the byte plus one, 0 for none.
constexpr char32_t kBoxFirst = 0x2500;
constexpr std::array<uint16_t, 256> build_box_bytes() {
  std::array<uint16_t, 256> r{};
  for (size_t i = 0; i < 256; ++i) {
    if (kGlyphs[i] >= kBoxFirst && kGlyphs[i] < kBoxFirst + 256) r[kGlyphs[i] - kBoxFirst] = static_cast<uint16_t>(i + 1);
  }
  return r;
}
constexpr std::array<uint16_t, 256> kBoxBytes = build_box_bytes();

std::optional<uint8_t> cp437_from_unicode(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
  if (c >= kBoxFirst && c < kBoxFirst + 256) {
    if (const uint16_t b = kBoxBytes[c - kBoxFirst]; b != 0) return static_cast<uint8_t>(b - 1);
  }
  const auto it = std::lower_bound(kReverse.begin(), kReverse.end(), Entry{c, 0},
                                   [](const Entry& a, const Entry& b) { return a.first < b.first; });
  if (it == kReverse.end() || it->first != c) return std::nullopt;
  return it->second;
}

char cp437_ascii_fallback(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00 || byte == 0xFF) return ' ';
  return box_fallback(byte);
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char b : bytes) append_utf8(out, cp437_display(static_cast<uint8_t>(b)));
  return out;
}

namespace {

// Code page 437 bytes of UTF-8 text; `missing` stands for a character that is
// no valid UTF-8 or has no glyph (0: give up, nullopt).
std::optional<std::string> from_utf8(std::string_view utf8, char missing) {
  std::string out;
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<uint8_t>(utf8[i]);
    const int extra = lead < 0x80            ? 0
                      : (lead & 0xE0) == 0xC0 ? 1
                      : (lead & 0xF0) == 0xE0 ? 2
                      : (lead & 0xF8) == 0xF0 ? 3
                                              : -1;
    char32_t c = extra <= 0 ? lead : lead & (0x3F >> extra);
    bool ok = extra >= 0 && i + extra < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto next = static_cast<uint8_t>(utf8[i + k]);
      ok = (next & 0xC0) == 0x80;
      c = (c << 6) | (next & 0x3F);
    }
    if (!ok) {
      if (missing == 0) return std::nullopt;
      out += missing;
      ++i;
      continue;
    }
    i += 1 + extra;
    // Control characters are taken as the bytes they are, so a test can
    // write "\x1B" and mean byte 27.
    if (c < 0x20 || c == 0x7F) {
      out += static_cast<char>(c);
      continue;
    }
    const auto b = cp437_from_unicode(c);
    if (!b && missing == 0) return std::nullopt;
    out += b ? static_cast<char>(*b) : missing;
  }
  return out;
}

}  // namespace

char cp437_line_drawing(uint8_t byte) {
  // Bytes 0xB3-0xDA are the box lines, single, double and mixed.
  constexpr std::string_view kLines =
      "xuuukkuxkjjjk"     // B3-BF: │┤╡╢╖╕╣║╗╝╜╛┐
      "mvwtqnttmlvwtqnv"  // C0-CF: └┴┬├─┼╞╟╚╔╩╦╠═╬╧
      "vwwmmllnnjl";      // D0-DA: ╨╤╥╙╘╒╓╫╪┘┌
  static_assert(kLines.size() == 0xDA - 0xB3 + 1);
  return byte >= 0xB3 && byte <= 0xDA ? kLines[byte - 0xB3] : 0;
}

std::string cp437_from_utf8(std::string_view utf8) { return *from_utf8(utf8, '?'); }

std::optional<std::string> cp437_from_utf8_exact(std::string_view utf8) {
  return from_utf8(utf8, 0);
}

}  // namespace varn
