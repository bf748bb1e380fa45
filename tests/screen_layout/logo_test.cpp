// LOGO: the opening screen on the fake clock.
#include "screen_layout/logo.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "screen_layout/colour_setup.h"
#include "support/on_temp_drive.h"
#include "support/program_stack.h"
#include "support/session_fixture.h"

namespace varn::shell_testing {
namespace {

using testing::attr_cells;
using testing::pad;

// One second of waiting after the product page, then seven steps of 0.05 s.
constexpr auto kFullLength = 1s + 7 * 50ms;

// The product page standing in the box, rows 5 to 20.
const Rows kWordInTheBox = {
    " ║      ████▒░      ████▒░     ▄████▄▒░     ███████████▄▒░   ████▄▒░   ████▒░  ║",
    " ║      ████▒░      ████▒░   ▄███▀▀███▄▒░   ████████████▄▒░  █████▄▒░  ████▒░  ║",
    " ║      ████▒░      ████▒░  ████▒░  ████▒░  ████▒░    ████▒░ ██████▄▒░ ████▒░  ║",
    " ║      ████▒░      ████▒░ ████▒░    ████▒░ ████▒░    ████▒░ ████▀███▄▒████▒░  ║",
    " ║      ▀███▄▒░    ▄███▀▒░ ████▒░    ████▒░ ████▒░   ▄████▒░ ████▒▀███▄████▒░  ║",
    " ║       ████▒░    ████▒░  ████▒░    ████▒░ ███████████▀▒░   ████▒░▀███████▒░  ║",
    " ║       ▀███▄▒░  ▄███▀▒░  ██████████████▒░ █████████▀▒░     ████▒░ ▀██████▒░  ║",
    " ║        ████▒░  ████▒░   ██████████████▒░ ████▒░ ▀███▄▒░   ████▒░  ▀█████▒░  ║",
    " ║        ▀███▄▒░▄███▀▒░   ████▒░    ████▒░ ████▒░  ▀███▄▒░  ████▒░   ▀████▒░  ║",
    " ║         ████▒░████▒░    ████▒░    ████▒░ ████▒░    ████▒░ ████▒░    ████▒░  ║",
    " ║          ▀██████▀▒░     ████▒░    ████▒░ ████▒░    ████▒░ ████▒░    ████▒░  ║",
    " ║            ▀██▀▒░       ████▒░    ████▒░ ████▒░    ████▒░ ████▒░    ████▒░  ║",
    " ║            ░░░░░░       ░░░░░░    ░░░░░░ ░░░░░░    ░░░░░░ ░░░░░░    ░░░░░░  ║",
    " ║                                                                             ║",
    " ║                                                                             ║",
    " ║                                                                             ║",
};

// Looks only at the end state after an undisturbed run: with no key scheduled the clock must have
// advanced by 1 s + 350 ms, and the product page must be gone from the box.
TEST(Logo, ProductPageAndModuleColumnsEndScrolledIntoTheBox) {
  Session s;
  load_colours(s.platform, s.theme);
  play_logo(s.platform);
  const Screen& screen = s.platform.screen;

  EXPECT_EQ(s.elapsed(), kFullLength);
  // The caption page's first nine lines on rows 5 to 13; rows 14 to 20
  // hold the module names and nothing else.
  EXPECT_EQ(text_rows(screen, 4, 21),
            Rows({
                " ╔═════════════════════════════════════════════════════════════════════════════╗",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                         VARN Passwords Version 2.0                          ║",
                " ║                                                                             ║",
                " ║            The password administrator of the VARN business suite            ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║   Inventory                                              Payroll            ║",
                " ║   Point of Sale                                          LookUp             ║",
                " ║   Quotes                                                 Passwords          ║",
                " ║   Accounts Receivable                                    Back Orders        ║",
                " ║   Accounts Payable                                       End of Period      ║",
                " ║   General Ledger                                         Smart Reports      ║",
                " ║   MRP                                                    Index              ║",
                " ╚═════════════════════════════════════════════════════════════════════════════╝",
            }));
  // The box in B+/B, the caption in W+/B, the module names in BR+/B.
  EXPECT_EQ(attr_hex(screen, 4), attr_cells(0x0F, 1) + attr_cells(0x19, 79));
  // The counts add up to the 80 columns of the row: column 0 outside the box keeps 0F, the bars in
  // columns 1 and 79 are 19, and the 77 cells between them are 1F.
  EXPECT_EQ(attr_hex(screen, 8),
            attr_cells(0x0F, 1) + attr_cells(0x19, 1) + attr_cells(0x1F, 77) + attr_cells(0x19, 1));
  // The same 80 cells split by the names: columns 2 to 4, then 5 to 23 for the left names, 24 to
  // 59 between them, and 60 to 78 for the right names, or 1 + 1 + 3 + 19 + 36 + 19 + 1. A name's
  // colour covers its whole 19-column field, not just its letters.
  EXPECT_EQ(attr_hex(screen, 14), attr_cells(0x0F, 1) + attr_cells(0x19, 1) + attr_cells(0x1F, 3) +
                                      attr_cells(0x1D, 19) + attr_cells(0x1F, 36) +
                                      attr_cells(0x1D, 19) + attr_cells(0x19, 1));
  EXPECT_EQ(row_text(screen, 24), pad("", 80));
  EXPECT_EQ(attr_hex(screen, 24), attr_cells(0x07, 80));
  EXPECT_EQ(screen.colour().standard(), 0x07);  // W/N
  EXPECT_TRUE(screen.cursor_visible());
}

// What the user sees: the word standing in the box during the wait, and the
// module columns beginning on blank rows, never over the letters.
TEST(Logo, TheWordStandsDuringTheWaitAndTheNamesBeginOnBlankRows) {
  testing::OnTempDrive<testing::ProgramStack> stack({.witness = true});
  testing::WitnessTerminal& witness = stack.witness;
  load_colours(stack.platform, stack.theme);
  witness.keep_presented = true;
  play_logo(stack.platform);

  // All sixteen rows have to match within one frame, side bars included, so a word half scrolled
  // in or out does not count.
  auto word_stands = [](const Screen& s) { return text_rows(s, 5, 20) == kWordInTheBox; };
  const auto& frames = witness.presented;
  EXPECT_TRUE(std::any_of(frames.begin(), frames.end(), word_stands)) << "the word was never shown whole";

  // Names enter at row 20, the lowest row inside the box, and move up from there; the first frame
  // with Inventory there is the start of the name scroll.
  const auto first_names = std::find_if(frames.begin(), frames.end(), [&](const Screen& s) {
    return row_text(s, 20, 5, 13) == "Inventory";
  });
  ASSERT_NE(first_names, frames.end());
  // Inventory and Payroll stand in the same frame, so both columns scroll together; rows 14 to 19
  // have to be blank, which holds only if the word and its shadow have left them by then.
  EXPECT_EQ(text_rows(*first_names, 14, 20),
            Rows({
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║                                                                             ║",
                " ║   Inventory                                              Payroll            ║",
            }));
}

TEST(Logo, ProductPageIsTheWordInBlocksWithItsShadeAndShadow) {
  // The lines are in code page 437 with one byte to a column, so size() and substr() count
  // columns. DB is the full block, B1 the medium shade and B0 the light shade.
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
  // Eight waits can be cut short, one of 1 s and seven of 50 ms. A key at 300 ms gives 300 + 350 =
  // 650 ms. Of two keys at 1020 ms, the first ends the step begun at 1000 ms and the second is
  // dropped, leaving six steps: 1320 ms. Eight keys from 1 ms to 8 ms end all eight waits, and the
  // run takes 8 ms.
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
    // Times are relative to the session's start, and all keys are scheduled before play_logo runs,
    // as the fake clock moves on during that call.
    for (const auto& [when, code] : c.keys) s.term.at(start + when, code);
    load_colours(s.platform, s.theme);
    play_logo(s.platform);
    EXPECT_EQ(s.elapsed(), c.length);
    // Used or dropped, no key may be left for the screen that follows: the keyboard has none to
    // give and the terminal holds none back.
    EXPECT_EQ(s.platform.keyboard.next_key(), 0);
    EXPECT_EQ(s.term.pending(), 0u);
  }
}

}  // namespace
}  // namespace varn::shell_testing
