/*
 * Exercises a terminal that replays scripted input against a fake clock and keeps its own copy of
 * what was presented. Waiting takes no real time: poll moves the clock to the next event or to the
 * deadline, whichever comes first. Drawing on the screen does not reach the terminal until a test
 * calls present.
 */
#include "platform/terminal/headless_terminal.h"

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include "platform/keyboard/key_codes.h"
#include "platform/screen/screen_text.h"

namespace varn {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Gives -1000 for no event or one that is not a key, so a wrong event shows as a failed comparison
// and not as a bad_variant_access exception.
int key_of(const std::optional<InputEvent>& e) {
  if (!e || !std::holds_alternative<KeyInput>(*e)) return -1000;
  return std::get<KeyInput>(*e).code;
}

struct HeadlessTest : ::testing::Test {
  FakeClock clock;
  // Built from the clock, which must stay declared above it because members are constructed in
  // that order.
  HeadlessTerminal term{clock};
  Screen screen;
};

TEST_F(HeadlessTest, ScriptedKeysArriveInOrderAtTheirTimes) {
  const auto t0 = clock.now();
  term.type("ab", key::kEnter);
  term.at(t0 + 7s, key::kEscape);
  term.mouse({MouseReport::Kind::left_press, 10, 4});
  EXPECT_EQ(key_of(term.poll(t0 + 5s)), 'a');
  EXPECT_EQ(key_of(term.poll(t0 + 5s)), 'b');
  // A key that is already due must not push the clock forward, even with an endless deadline.
  EXPECT_EQ(key_of(term.poll(Clock::TimePoint::max())), key::kEnter);
  EXPECT_EQ(clock.now(), t0);
  // The Escape is due later than this deadline: time runs to the deadline.
  EXPECT_EQ(term.poll(t0 + 5s), std::nullopt);
  EXPECT_EQ(clock.now() - t0, 5s);
  EXPECT_EQ(key_of(term.poll(t0 + 10s)), key::kEscape);
  EXPECT_EQ(clock.now() - t0, 7s);
  // The mouse report was scripted "now" but comes after the Escape.
  const auto m = term.poll(Clock::TimePoint::max());
  ASSERT_TRUE(m && std::holds_alternative<MouseReport>(*m));
  EXPECT_EQ(std::get<MouseReport>(*m), (MouseReport{MouseReport::Kind::left_press, 10, 4}));
  EXPECT_EQ(clock.now() - t0, 7s);
  EXPECT_EQ(term.pending(), 0u);
}

TEST_F(HeadlessTest, BytesAboveAsciiAreTheirCodes) {
  term.type("\xE9");
  // A deadline of now still delivers a key that is due, and the byte must not turn negative
  // through a signed char.
  EXPECT_EQ(key_of(term.poll(clock.now())), 0xE9);
}

TEST_F(HeadlessTest, AnExhaustedScriptShowsTheScreen) {
  screen.say(12, 30, "Password:");
  term.present(screen);
  EXPECT_EQ(term.poll(clock.now() + 1s), std::nullopt);  // a timed wait just times out
  try {
    term.poll(Clock::TimePoint::max());
    FAIL() << "no exception";
  } catch (const HeadlessTerminal::ScriptExhausted& e) {
    // The text shown is the last one presented, indented by the 30 columns before it.
    EXPECT_THAT(e.what(), HasSubstr("\n                              Password:\n"));
  }
}

TEST_F(HeadlessTest, PresentWritesOnlyChangedCells) {
  screen.say(0, 0, "hello");
  term.present(screen);
  const auto written = term.cells_written();
  EXPECT_EQ(written, 5u);
  screen.say(0, 0, "hello");
  term.present(screen);
  EXPECT_EQ(term.cells_written(), written);
  screen.say(0, 0, "help!");
  term.present(screen);
  // From hello to help! only columns 3 and 4 differ.
  EXPECT_EQ(term.cells_written(), written + 2);
  EXPECT_EQ(row_text(term.frame(), 0, 0, 4), "help!");
  EXPECT_EQ(term.frame().col(), 5);
}

TEST_F(HeadlessTest, EscapeInTextShowsAsItsGlyph) {
  screen.say(0, 0, "\x1B");
  term.present(screen);
  EXPECT_EQ(row_text(term.frame(), 0, 0, 0), "←");
}

TEST_F(HeadlessTest, RecordsWhatTheProgramAskedFor) {
  term.bell();
  term.tone(440, 100);
  term.set_mouse_reporting(true);
  term.set_mouse_reporting(false);
  EXPECT_EQ(term.bells(), 1);
  EXPECT_EQ(term.tones(), (std::vector<HeadlessTerminal::ToneCall>{{440, 100}}));
  EXPECT_EQ(term.mouse_switches(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(term.mouse_reporting());
}

TEST_F(HeadlessTest, HangupEndsWaitsAtOnce) {
  term.type("x");
  term.hangup();
  const auto t0 = clock.now();
  EXPECT_TRUE(term.hangup_requested());
  // The hangup goes before the waiting x, and an endless wait returns empty instead of throwing
  // ScriptExhausted.
  EXPECT_EQ(term.poll(Clock::TimePoint::max()), std::nullopt);
  EXPECT_EQ(term.poll(t0 + 10s), std::nullopt);
  EXPECT_EQ(clock.now(), t0);
}

}  // namespace
}  // namespace varn
