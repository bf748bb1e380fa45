// TerminalToneSink: tones on the terminal the program runs on.
//
//   console  the terminal plays each tone (the Linux console's tone
//            sequences); a terminal that plays none rings its bell instead
//   bell     one bell for a run of tones: a tone that starts within
//            kRunGap of the end of the one before rings nothing new, so the
//            four tones of a warning ring once
//   off      nothing
//
// The terminal and the clock must outlive the sink.
#pragma once

#include <chrono>
#include <memory>

#include "platform/clock/clock.h"
#include "platform/settings/settings.h"
#include "platform/terminal/terminal.h"
#include "platform/tone/tone.h"

namespace varn {

class TerminalToneSink final : public ToneSink {
 public:
  enum class Mode { console, bell, off };
  static constexpr std::chrono::milliseconds kRunGap{300};

  TerminalToneSink(Terminal& terminal, Clock& clock, Mode mode)
      : terminal_(terminal), clock_(clock), mode_(mode) {}
  void tone(int hz, double ticks) override;
  Mode mode() const { return mode_; }

 private:
  void ring_for_run(Clock::Duration duration);

  Terminal& terminal_;
  Clock& clock_;
  Mode mode_;
  bool rang_ = false;
  Clock::TimePoint run_end_{};
};

// The sink the tone setting asks for; automatic is console on a terminal
// that plays tones, else bell.
std::unique_ptr<TerminalToneSink> make_tone_sink(Settings::ToneMode setting, Terminal& terminal,
                                                 Clock& clock);

}  // namespace varn
