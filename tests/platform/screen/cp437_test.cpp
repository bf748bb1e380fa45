#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    std::string utf8;
    append_utf8(utf8, cp437_to_unicode(static_cast<uint8_t>(b)));
    // Decode the UTF-8 again by hand, so the check does not lean on the
    // code under test.
    char32_t c = 0;
    const auto lead = static_cast<uint8_t>(utf8[0]);
    if (utf8.size() == 1) c = lead;
    if (utf8.size() == 2) c = (lead & 0x1F) << 6 | (utf8[1] & 0x3F);
    if (utf8.size() == 3) c = (lead & 0x0F) << 12 | (utf8[1] & 0x3F) << 6 | (utf8[2] & 0x3F);
    EXPECT_EQ(c, cp437_to_unicode(static_cast<uint8_t>(b)));
    EXPECT_EQ(cp437_from_unicode(c), std::optional<uint8_t>(b));
  }
}

TEST(Cp437, KnownGlyphs) {
  EXPECT_EQ(cp437_display(0x00), U' ');  // the PC shows a blank
  EXPECT_EQ(cp437_display(0x1B), U'←');
  EXPECT_EQ(cp437_display(0x7F), U'⌂');
  EXPECT_EQ(cp437_display(0xC9), U'╔');
  EXPECT_EQ(cp437_display(0xFF), char32_t{0xA0});
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB A"), "╔═╗ A");
}

TEST(Cp437, TypedAliasesAndUnknownCharacters) {
  EXPECT_EQ(cp437_from_unicode(U'β'), 0xE1);
  EXPECT_EQ(cp437_from_unicode(U'μ'), 0xE6);
  EXPECT_EQ(cp437_from_unicode(U'Ω'), 0xEA);  // ohm sign
  EXPECT_EQ(cp437_from_unicode(U'€'), std::nullopt);
  EXPECT_EQ(cp437_from_unicode(0x1B), std::nullopt);  // a control is a key, not a glyph
  EXPECT_EQ(cp437_from_utf8("é€\xFFx"), "\x82??x");
}

TEST(Cp437, AsciiFallback) {
  EXPECT_EQ(cp437_ascii_fallback('A'), 'A');
  EXPECT_EQ(cp437_ascii_fallback(0x00), ' ');
  std::string frame;
  for (uint8_t b : {0xC9, 0xCD, 0xBB, 0xBA, 0xB3, 0xC4, 0xDA, 0xC5, 0xB0, 0xDB, 0x82, 0x1B}) {
    frame += cp437_ascii_fallback(b);
  }
  EXPECT_EQ(frame, "+-+||-++##??");
}

// A frame draws with the terminal's line drawing the same, single or
// double; every other byte (blocks, shades, letters) has none.
TEST(Cp437, LineDrawing) {
  auto drawn = [](std::string_view utf8) {
    std::string out;
    for (char b : cp437_from_utf8(utf8)) {
      const char c = cp437_line_drawing(static_cast<uint8_t>(b));
      out += c == 0 ? '.' : c;
    }
    return out;
  };
  EXPECT_EQ(drawn("┌─┬─┐│├┼┤└┴┘"), "lqwqkxtnumvj");
  EXPECT_EQ(drawn("╔═╦═╗║╠╬╣╚╩╝"), "lqwqkxtnumvj");
  EXPECT_EQ(drawn("╒╓╕╖╘╙╛╜╞╟╡╢╤╥╧╨╪╫"), "llkkmmjjttuuwwvvnn");
  EXPECT_EQ(drawn("░▒▓█▄▌▐▀■A \x01"), "............");
}

}  // namespace
}  // namespace varn
