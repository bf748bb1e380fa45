// Code page 437: the glyph each screen byte shows, and back.
//
// Every cell reaches the terminal through this table; no screen byte is ever
// sent raw, so a byte 27 in a name or a manual shows as its arrow glyph and
// cannot drive the terminal. Bytes 0x01-0x1F and 0x7F are the PC's display
// glyphs (smileys, arrows ...), not controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varn {

// The Unicode scalar of a byte as the code page table gives it (0x00 is
// U+0000; see cp437_display for what the screen shows).
char32_t cp437_to_unicode(uint8_t byte);
// What the screen shows for a byte: the table's glyph, byte 0x00 as a blank.
char32_t cp437_display(uint8_t byte);
// The byte of a Unicode scalar, accepting the usual aliases of a glyph
// (beta for sharp s, micro sign and Greek mu ...); nullopt when the code page
// has no such glyph.
std::optional<uint8_t> cp437_from_unicode(char32_t c);

// The glyph of a byte for a terminal without UTF-8: ASCII as itself, box
// lines as + - |, blocks and shades as #, blanks as blanks, anything else ?.
char cp437_ascii_fallback(uint8_t byte);
// The VT100 line-drawing character (as terminfo's acsc names them: q a
// horizontal line, x a vertical one, l k m j the corners, t u w v the tees, n
// the cross) of a box-line byte, double lines as single ones; 0 for any other
// byte.
char cp437_line_drawing(uint8_t byte);

// UTF-8 helpers.
void append_utf8(std::string& out, char32_t c);
// The UTF-8 text of code page 437 bytes, as the screen shows them.
std::string cp437_to_utf8(std::string_view bytes);
// Code page 437 bytes of UTF-8 text (a literal such as "╔═╗" in a test);
// characters without a glyph become '?'.
std::string cp437_from_utf8(std::string_view utf8);
// The same, exactly: nullopt when the text is no valid UTF-8 or holds a
// character without a glyph. Control characters stay the bytes they are.
std::optional<std::string> cp437_from_utf8_exact(std::string_view utf8);

}  // namespace varn
