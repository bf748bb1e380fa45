/*
 * Drives ToneGenerator and TerminalToneSink on a fake clock, so lengths and gaps are exact and no
 * test waits. A tone goes from the generator, which presents the screen and moves the clock on, to
 * a sink, which turns it into a bell, a console tone or nothing. Generator and sink are given the
 * same clock, because the sink tells one run of tones from the next by the time between them.
 */
#include "platform/tone/tone.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/clock/fake_clock.h"
#include "platform/tone/terminal_tone_sink.h"

namespace varn {
namespace {

using namespace std::chrono_literals;

// Records what reaches the terminal: "bell" or "tone hz ms".
class SoundTerminal final : public Terminal {
 public:
  explicit SoundTerminal(bool plays) : plays_(plays) {}
  // Stubs that satisfy the interface; the tests look only at what bell and tone record, in call
  // order.
  void present(const Screen&) override {}
  std::optional<InputEvent> poll(Clock::TimePoint) override { return std::nullopt; }
  bool colour_display() const override { return true; }
  bool mouse_available() const override { return false; }
  void set_mouse_reporting(bool) override {}
  void bell() override { sounds.push_back("bell"); }
  bool plays_tones() const override { return plays_; }
  void tone(int hz, int ms) override {
    sounds.push_back("tone " + std::to_string(hz) + " " + std::to_string(ms));
  }
  std::vector<std::string> sounds;

 private:
  bool plays_;
};

TEST(ToneGenerator, PresentsSendsAudibleTonesAndTakesTheirDuration) {
  FakeClock clock;
  RecordingToneSink sink;
  int presents = 0;
  ToneGenerator tones(sink, clock, [&] { ++presents; });
  const auto t0 = clock.now();
  tones.tone(3432, 2);
  tones.tone(19, 3);  // silence, for its duration
  tones.tone(20, 0.5);
  // A negative length reaches the sink as 0 and takes no time, so the total is 2 + 3 + 0.5 + 0 =
  // 5.5 ticks. The screen is presented for each of the four calls, the silent one included.
  tones.tone(440, -1);
  EXPECT_EQ(sink.tones, (std::vector<RecordingToneSink::Tone>{{3432, 2}, {20, 0.5}, {440, 0}}));
  EXPECT_EQ(clock.now() - t0, tone_duration(5.5));
  EXPECT_EQ(tone_duration(2), 2 * Clock::kTick);
  EXPECT_EQ(presents, 4);
}

TEST(ToneGenerator, AbsurdDurationsDoNotOverflow) {
  FakeClock clock;
  RecordingToneSink sink;
  ToneGenerator tones(sink, clock, nullptr);
  const auto t0 = clock.now();
  tones.tone(100, 1e300);
  tones.tone(100, std::nan(""));
  // The huge length is cut to 65535 ticks and the NaN counts as none, so the sum is that limit
  // alone.
  EXPECT_EQ(clock.now() - t0, tone_duration(65535));
}

// The generator moves the clock past each tone, so the four tones end 9 ticks, about half a
// second, after the first began, and still ring once.
TEST(TerminalToneSink, BellRingsOncePerRunOfTones) {
  FakeClock clock;
  SoundTerminal term(false);
  TerminalToneSink sink(term, clock, TerminalToneSink::Mode::bell);
  ToneGenerator tones(sink, clock, nullptr);
  // The four tones of one warning: one bell.
  for (auto [hz, ticks] : {std::pair{3432, 2}, {2432, 3}, {4132, 2}, {52, 2}}) tones.tone(hz, ticks);
  EXPECT_EQ(term.sounds.size(), 1u);
  clock.advance(250ms);  // within the gap: still the same run
  tones.tone(123, 1);
  EXPECT_EQ(term.sounds.size(), 1u);
  clock.advance(400ms);  // a new run
  tones.tone(123, 1);
  EXPECT_EQ(term.sounds, (std::vector<std::string>{"bell", "bell"}));
}

TEST(TerminalToneSink, ConsolePlaysEachToneOrFallsBackToTheBell) {
  FakeClock clock;
  SoundTerminal console(true);
  TerminalToneSink playing(console, clock, TerminalToneSink::Mode::console);
  ToneGenerator tones(playing, clock, nullptr);
  tones.tone(2880, 1);
  tones.tone(1440, 2);
  // Ticks become whole milliseconds: one is 55, two are 110.
  EXPECT_EQ(console.sounds, (std::vector<std::string>{"tone 2880 55", "tone 1440 110"}));

  SoundTerminal plain(false);
  TerminalToneSink falling_back(plain, clock, TerminalToneSink::Mode::console);
  ToneGenerator bells(falling_back, clock, nullptr);
  bells.tone(2880, 1);
  bells.tone(1440, 1);
  // Without tones on the terminal, console mode rings as bell mode does: once for the run.
  EXPECT_EQ(plain.sounds, std::vector<std::string>{"bell"});

  TerminalToneSink off(plain, clock, TerminalToneSink::Mode::off);
  off.tone(1000, 5);
  // The one sound is the bell from above; off has added none.
  EXPECT_EQ(plain.sounds.size(), 1u);
}

TEST(TerminalToneSink, TheSettingChoosesTheMode) {
  FakeClock clock;
  SoundTerminal console(true), plain(false);
  using Mode = TerminalToneSink::Mode;
  EXPECT_EQ(make_tone_sink(Settings::ToneMode::automatic, console, clock)->mode(), Mode::console);
  EXPECT_EQ(make_tone_sink(Settings::ToneMode::automatic, plain, clock)->mode(), Mode::bell);
  // The setting is kept even where the terminal plays no tones; falling back to the bell happens
  // when a tone is sounded, not here.
  EXPECT_EQ(make_tone_sink(Settings::ToneMode::console, plain, clock)->mode(), Mode::console);
  EXPECT_EQ(make_tone_sink(Settings::ToneMode::bell, console, clock)->mode(), Mode::bell);
  EXPECT_EQ(make_tone_sink(Settings::ToneMode::off, console, clock)->mode(), Mode::off);
}

}  // namespace
}  // namespace varn
