// PAD, CENTER1 and TTONE.
#include "screen_layout/screen_utilities.h"

#include <gtest/gtest.h>

#include "support/session_fixture.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::attr_cells;
using testing::pad;

// A length of zero or less gives an empty text, so a computed width may go negative.
TEST(ScreenUtilities, PadCutsOrFillsToTheLength) {
  EXPECT_EQ(pad_right("5/12", 21), "5/12" + std::string(17, ' '));
  EXPECT_EQ(pad_right("ABCDEFGH", 3), "ABC");
  EXPECT_EQ(pad_right("", 2), "  ");
  EXPECT_EQ(pad_right("AB", 0), "");
  EXPECT_EQ(pad_right("AB", -4), "");
}

TEST(ScreenUtilities, Center1WritesAtTheColumnOfItsLength) {
  struct Case {
    int length;
    int column;
  };
  // The column is (80 - length) / 2 rounded down: 11 gives 34, while 1 and 2 both give 39. An odd
  // blank goes to the right.
  for (const Case& c : {Case{11, 34}, Case{80, 0}, Case{1, 39}, Case{2, 39}, Case{79, 0}}) {
    SCOPED_TRACE(c.length);
    Session s;
    // GR+/B is 0x1E, yellow on blue. Cells still at 0x07 were not written, so the text gets no
    // painted padding.
    s.theme.colour("GR+/B");
    const std::string text(static_cast<size_t>(c.length), 'x');
    say_centred(s.platform.screen, text, 7);
    const Screen& screen = s.platform.screen;
    EXPECT_EQ(row_text(screen, 7), pad(std::string(c.column, ' ') + text, 80));
    EXPECT_EQ(attr_hex(screen, 7), attr_cells(0x07, c.column) + attr_cells(0x1E, c.length) +
                                       attr_cells(0x07, 80 - c.column - c.length));
  }
}

TEST(ScreenUtilities, Center1CutsATextWiderThanTheRowToItsFirst80Characters) {
  for (int length : {81, 82, 95}) {
    SCOPED_TRACE(length);
    Session s;
    // This text would be overwritten if the excess ran on into the next row.
    s.platform.screen.say(8, 0, "under");
    std::string text = "[";
    // Changing letters make a shifted text show; the closing bracket falls in the part that is
    // cut.
    for (int i = 1; i < length - 1; ++i) text += static_cast<char>('a' + i % 26);
    text += "]";
    say_centred(s.platform.screen, text, 7);
    const Screen& screen = s.platform.screen;
    EXPECT_EQ(row_text(screen, 7), text.substr(0, 80));
    EXPECT_EQ(row_text(screen, 8), pad("under", 80));
  }
}

TEST(ScreenUtilities, TtoneSoundsForItsTicks) {
  Session s;
  const Clock::TimePoint start = s.clock.now();
  sound_tone(s.platform.tone, 2033, 1);
  sound_tone(s.platform.tone, 10, 1);
  ASSERT_FALSE(s.tones.tones.empty());
  EXPECT_EQ(s.tones.tones[0], (RecordingToneSink::Tone{2033, 1}));
  // The two calls take one tick each on the session's clock, at the low frequency as at the high
  // one.
  EXPECT_EQ(s.clock.now() - start, 2 * Clock::kTick);
}

}  // namespace
}  // namespace varn::shell_testing
