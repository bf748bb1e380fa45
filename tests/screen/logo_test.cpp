// LOGO: the opening screen on the fake clock.
#include "screen/logo.h"

#include <gtest/gtest.h>

#include "screen/colorset.h"
#include "shell/session_fixture.h"

namespace varn::shell_testing {
namespace {

// One second of waiting after the product page, then seven steps of 0.05 s.
constexpr auto kFullLength = 1s + 7 * 50ms;

// Without a key LOGO takes all its waits, 1.35 s on the fake clock. The names end on rows 14 to
// 20, seven rows for the seven steps.
TEST(Logo, ProductPageAndModuleColumnsEndScrolledIntoTheBox) {
  Session s;
  COLORSET(*s.program);
  LOGO(*s.program);
  const Screen& screen = s.platform->screen;

  EXPECT_EQ(s.elapsed(), kFullLength);
  // The two outermost cells at each side are joined, which shows all four corners: the box spans
  // columns 1 to 79 and rows 4 to 21.
  EXPECT_EQ(row_text(screen, 4, 1, 2) + row_text(screen, 4, 78, 79), "╔══╗");
  EXPECT_EQ(row_text(screen, 21, 1, 2) + row_text(screen, 21, 78, 79), "╚══╝");
  EXPECT_EQ(row_text(screen, 12, 1, 1) + row_text(screen, 12, 79, 79), "║║");
  EXPECT_EQ(screen.at(4, 1).attr, 0x19);  // B+/B
  // Line 1 of the page on row 5, the shadow (line 13) on row 17; the names
  // came in over the blank lines 14 to 16 and the rows above them.
  const std::array<std::string, 16>& page = logo_page();
  for (int line = 0; line < 13; ++line) {
    SCOPED_TRACE(line);
    const int row = 5 + line;
    const std::string& text = page[line];
    // The 77 columns inside the box. A page line may be shorter, and the cells past its end must
    // be blank.
    for (int col = 2; col <= 78; ++col) {
      if (row >= 14 && ((col >= 5 && col <= 23) || col >= 60)) continue;  // under the names
      const char expected = col - 2 < static_cast<int>(text.size()) ? text[col - 2] : ' ';
      // Block characters lie above 0x7F and char may be signed, so the cast keeps 0xDB from being
      // compared as a negative number.
      ASSERT_EQ(screen.at(row, col).glyph, static_cast<uint8_t>(expected)) << "column " << col;
    }
  }
  EXPECT_EQ(row_text(screen, 5, 2, 7), "      ");
  // Six leading blanks from column 2 put the first block in column 8.
  EXPECT_EQ(screen.at(5, 8).attr, 0x1F);  // W+/B
  EXPECT_EQ(row_text(screen, 14, 5, 23), "Inventory          ");
  EXPECT_EQ(row_text(screen, 20, 5, 23), "MRP                ");
  EXPECT_EQ(row_text(screen, 14, 60, 78), "Payroll            ");
  EXPECT_EQ(row_text(screen, 17, 60, 78), "Back Orders        ");
  EXPECT_EQ(row_text(screen, 20, 60, 78), "Index              ");
  EXPECT_EQ(screen.at(14, 5).attr, 0x1D);  // BR+/B
  // LOGO leaves the bottom row blank and the plain colour and the cursor back in force for the
  // next screen.
  EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.at(24, 0).attr, 0x07);
  EXPECT_EQ(screen.colour().standard(), 0x07);  // W/N
  EXPECT_TRUE(screen.cursor_visible());
}

TEST(Logo, ProductPageIsTheWordInBlocksWithItsShadeAndShadow) {
  const std::array<std::string, 16>& page = logo_page();
  for (int line = 0; line < 12; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(page[line].substr(0, 6), "      ");
    EXPECT_LE(page[line].size(), 77u);  // fits inside the box
    // In code page 437, 0xDB is the full block, 0xB1 the medium shade and 0xB0 the light one; the
    // shadow line holds light shade and blanks only.
    EXPECT_NE(page[line].find('\xDB'), std::string::npos);
    EXPECT_NE(page[line].find("\xB1\xB0"), std::string::npos);
  }
  EXPECT_EQ(page[12].find_first_not_of(" \xB0"), std::string::npos);
  EXPECT_NE(page[12].find('\xB0'), std::string::npos);
  for (int line = 13; line < 16; ++line) EXPECT_EQ(page[line].find_first_not_of(' '), std::string::npos);
}

TEST(Logo, KeysDuringTheScrollAreLostAndAKeyEndsAWait) {
  struct Case {
    const char* what;
    std::vector<std::pair<Clock::Duration, int>> keys;  // when, which
    Clock::Duration length;
  };
  // In the fourth case the long wait ends at 1000 ms and 'a' ends the first short one at 1020 ms.
  // 'b' is thrown away, so six full steps follow: 1320 ms. In the last case eight keys end the
  // eight waits, one long and seven short.
  const Case cases[] = {
      {"no key", {}, kFullLength},
      {"a key before the page is in is discarded", {{0ms, 'a'}}, kFullLength},
      {"a key ends the long wait", {{300ms, 'a'}}, 300ms + 7 * 50ms},
      {"a key ends a short wait, the next is discarded",
       {{1020ms, 'a'}, {1020ms, 'b'}},
       1020ms + 6 * 50ms},
      {"keys end every wait",
       {{1ms, 'x'}, {2ms, 'a'}, {3ms, 'b'}, {4ms, 'c'}, {5ms, 'd'}, {6ms, 'e'}, {7ms, 'f'},
        {8ms, 'g'}},
       8ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    const Clock::TimePoint start = s.clock.now();
    for (const auto& [when, code] : c.keys) s.term.at(start + when, code);
    COLORSET(*s.program);
    LOGO(*s.program);
    EXPECT_EQ(s.elapsed(), c.length);
    // No key may be left to answer the next screen, neither in the keyboard nor still due at the
    // terminal.
    EXPECT_EQ(s.platform->keyboard.next_key(), 0);
    EXPECT_EQ(s.term.pending(), 0u);
  }
}

}  // namespace
}  // namespace varn::shell_testing
