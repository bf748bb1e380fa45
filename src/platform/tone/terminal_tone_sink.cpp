/*
 * Turns ticks into a clock duration, which by mode_ either goes to the terminal or decides whether
 * a bell is due. The bell path keeps the last tone's end between calls. make_tone_sink() fixes the
 * mode at creation.
 */
#include "platform/tone/terminal_tone_sink.h"

#include <cmath>

namespace varn {

void TerminalToneSink::tone(int hz, double ticks) {
  const Clock::Duration duration = tone_duration(ticks);
  switch (mode_) {
    case Mode::console:
      if (terminal_.plays_tones()) {
        const auto ms = std::chrono::duration_cast<std::chrono::duration<double, std::milli>>(duration);
        terminal_.tone(hz, static_cast<int>(std::lround(ms.count())));
        return;
      }
      ring_for_run(duration);
      return;
    case Mode::bell: ring_for_run(duration); return;
    case Mode::off: return;
  }
}

void TerminalToneSink::ring_for_run(Clock::Duration duration) {
  const Clock::TimePoint now = clock_.now();
  // Without rang_ the first tone would be measured against a run that never was. After a run
  // ending at 500 ms, a tone at 800 stays silent and one at 801 rings.
  if (!rang_ || now > run_end_ + kRunGap) terminal_.bell();
  rang_ = true;
  // Silent tones move the end too, so a long run still rings once.
  run_end_ = now + duration;
}

std::unique_ptr<TerminalToneSink> make_tone_sink(Settings::ToneMode setting, Terminal& terminal,
                                                 Clock& clock) {
  using Mode = TerminalToneSink::Mode;
  Mode mode = Mode::bell;
  switch (setting) {
    case Settings::ToneMode::automatic: mode = terminal.plays_tones() ? Mode::console : Mode::bell; break;
    case Settings::ToneMode::console: mode = Mode::console; break;
    case Settings::ToneMode::bell: mode = Mode::bell; break;
    case Settings::ToneMode::off: mode = Mode::off; break;
  }
  return std::make_unique<TerminalToneSink>(terminal, clock, mode);
}

}  // namespace varn
