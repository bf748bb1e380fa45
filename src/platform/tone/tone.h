// Tone: the PC speaker. TONE(freq, ticks) always takes its duration (a tick
// is 1/18.2 s); frequencies below 20 Hz are silence for the duration. The
// sink makes the sound: console (the Linux console's tone sequences), bell
// (one BEL for a run of tones), off, or a recording for tests.
#pragma once

#include <functional>
#include <vector>

#include "platform/clock/clock.h"

namespace varn {

class ToneSink {
 public:
  virtual ~ToneSink() = default;
  virtual void tone(int hz, double ticks) = 0;
};

class RecordingToneSink final : public ToneSink {
 public:
  struct Tone {
    int hz;
    double ticks;
    friend bool operator==(const Tone&, const Tone&) = default;
  };
  void tone(int hz, double ticks) override { tones.push_back({hz, ticks}); }
  std::vector<Tone> tones;
};

// How long a tone of ticks lasts on the clock (ticks x Clock::kTick).
Clock::Duration tone_duration(double ticks);

class ToneGenerator {
 public:
  // present: shows the screen before the tone's wait.
  ToneGenerator(ToneSink& sink, Clock& clock, std::function<void()> present)
      : sink_(sink), clock_(clock), present_(std::move(present)) {}
  void tone(int hz, double ticks);

 private:
  ToneSink& sink_;
  Clock& clock_;
  std::function<void()> present_;
};

}  // namespace varn
