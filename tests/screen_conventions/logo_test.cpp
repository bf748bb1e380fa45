// LOGO: the opening screen on the fake clock.
#include "screen_conventions/logo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/screen/cp437.h"
#include "screen_conventions/colorset.h"
#include "support/on_temp_drive.h"
#include "support/program_stack.h"
#include "support/session_fixture.h"

namespace varn::shell_testing {
namespace {

// One second of waiting after the product page, then seven steps of 0.05 s.
constexpr auto kFullLength = 1s + 7 * 50ms;

// No key is scheduled, so each wait runs its full time. The box interior is the 77 columns from 2
// to 78, between the bars in columns 1 and 79.
TEST(Logo, ProductPageAndModuleColumnsEndScrolledIntoTheBox) {
  Session s;
  COLORSET(*s.program);
  LOGO(*s.program);
  const Screen& screen = s.platform->screen;

  EXPECT_EQ(s.elapsed(), kFullLength);
  EXPECT_EQ(row_text(screen, 4, 1, 2) + row_text(screen, 4, 78, 79), "╔══╗");
  EXPECT_EQ(row_text(screen, 21, 1, 2) + row_text(screen, 21, 78, 79), "╚══╝");
  EXPECT_EQ(row_text(screen, 12, 1, 1) + row_text(screen, 12, 79, 79), "║║");
  EXPECT_EQ(screen.at(4, 1).attr, 0x19);  // B+/B
  // The caption page's first nine lines on rows 5 to 13; rows 14 to 20
  // hold the module names and nothing else.
  const std::array<std::string, 16>& caption = logo_caption_page();
  for (int row = 5; row <= 20; ++row) {
    SCOPED_TRACE(row);
    std::string expected = row <= 13 ? caption[row - 5] : "";
    expected.resize(77, ' ');
    std::string shown = row_text(screen, row, 2, 78);
    if (row >= 14) {
      // Offsets count from column 2: 5 - 2 = 3 and 60 - 2 = 58. With both name columns blanked
      // out, the rest of the row must be empty; some of the names are checked further down.
      shown.replace(3, 19, 19, ' ');   // the left names, columns 5 to 23
      shown.replace(58, 19, 19, ' ');  // the right names, columns 60 to 78
    }
    EXPECT_EQ(shown, expected);
  }
  EXPECT_EQ(row_text(screen, 8, 2, 78), caption[3] + std::string(77 - caption[3].size(), ' '));
  EXPECT_EQ(screen.at(8, 27).attr, 0x1F);  // W+/B
  EXPECT_EQ(row_text(screen, 14, 5, 23), "Inventory          ");
  EXPECT_EQ(row_text(screen, 20, 5, 23), "MRP                ");
  EXPECT_EQ(row_text(screen, 14, 60, 78), "Payroll            ");
  EXPECT_EQ(row_text(screen, 17, 60, 78), "Back Orders        ");
  EXPECT_EQ(row_text(screen, 20, 60, 78), "Index              ");
  EXPECT_EQ(screen.at(14, 5).attr, 0x1D);  // BR+/B
  EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
  EXPECT_EQ(screen.at(24, 0).attr, 0x07);
  EXPECT_EQ(screen.colour().standard(), 0x07);  // W/N
  EXPECT_TRUE(screen.cursor_visible());
}

// What the user sees: the word standing in the box during the wait, and the
// module columns beginning on blank rows, never over the letters.
TEST(Logo, TheWordStandsDuringTheWaitAndTheNamesBeginOnBlankRows) {
  testing::OnTempDrive<testing::ProgramStack> stack({.witness = true});
  testing::WitnessTerminal& witness = stack.witness;
  Program& program = stack.program;
  COLORSET(program);
  witness.keep_presented = true;
  LOGO(program);

  auto box_row = [](const Screen& s, int row) { return row_text(s, row, 2, 78); };
  // Pads before converting, while one byte is still one column; in UTF-8 a block character takes
  // three bytes. A line longer than 77 bytes would make the unsigned count wrap.
  auto page_row = [](const std::string& line) { return cp437_to_utf8(line + std::string(77 - line.size(), ' ')); };
  const std::array<std::string, 16>& page = logo_page();
  auto word_stands = [&](const Screen& s) {
    for (int line = 0; line < 16; ++line)
      if (box_row(s, 5 + line) != page_row(page[line])) return false;
    return true;
  };
  const auto& frames = witness.presented;
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), word_stands)) << "the word was never shown whole";

  // The names come in at the bottom row of the box, so this is the frame of the first name step;
  // the six rows above it must already be free of the word.
  const auto first_names = std::find_if(frames.begin(), frames.end(), [&](const Screen& s) {
    return row_text(s, 20, 5, 13) == "Inventory";
  });
  ASSERT_NE(first_names, frames.end());
  for (int row = 14; row <= 19; ++row) EXPECT_EQ(box_row(*first_names, row), std::string(77, ' ')) << row;
  std::string last = box_row(*first_names, 20);
  // Offsets 3 to 11 hold Inventory; what is left is columns 2 to 4 and 14 to 59, 3 + 46 = 49
  // blanks. The right-hand name from column 60 on is not looked at.
  EXPECT_EQ(last.substr(0, 3) + last.substr(12, 46), std::string(49, ' '));
}

// The page is kept in code page 437, one byte a column, so size() is a width: DB is the full
// block, B1 the medium and B0 the light shade.
TEST(Logo, ProductPageIsTheWordInBlocksWithItsShadeAndShadow) {
  const std::array<std::string, 16>& page = logo_page();
  for (int line = 0; line < 12; ++line) {
    SCOPED_TRACE(line);
    EXPECT_EQ(page[line].substr(0, 6), "      ");
    EXPECT_LE(page[line].size(), 77u);  // fits inside the box
    EXPECT_NE(page[line].find('\xDB'), std::string::npos);
    EXPECT_NE(page[line].find("\xB1\xB0"), std::string::npos);
  }
  EXPECT_EQ(page[12].find_first_not_of(" \xB0"), std::string::npos);
  EXPECT_NE(page[12].find('\xB0'), std::string::npos);
  for (int line = 13; line < 16; ++line) EXPECT_EQ(page[line].find_first_not_of(' '), std::string::npos);
  const std::array<std::string, 16>& caption = logo_caption_page();
  for (int line = 9; line < 16; ++line) EXPECT_EQ(caption[line], "") << line;
}

TEST(Logo, KeysDuringTheScrollAreLostAndAKeyEndsAWait) {
  struct Case {
    const char* what;
    std::vector<std::pair<Clock::Duration, int>> keys;  // when, which
    Clock::Duration length;
  };
  // There are eight waits, one long and seven short. Ended at 300 ms, the long one is followed by
  // 350 ms of steps, 650 ms in all; at 1020 ms the first short wait is cut, six remain, and the
  // total is 1320 ms.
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
    // Neither a key that ended a wait nor a discarded one may reach the next screen: the buffer is
    // empty and no scheduled key is outstanding.
    EXPECT_EQ(s.platform->keyboard.next_key(), 0);
    EXPECT_EQ(s.term.pending(), 0u);
  }
}

}  // namespace
}  // namespace varn::shell_testing
