// Display: keeps the terminal showing the Screen at the right moments:
// whenever the program waits (present()), and otherwise at most once per
// display frame (1/60 s) while the screen changes (changed(), which the
// Screen's observer calls). A progress bar drawn a million times thus costs
// a million memory writes and a few dozen terminal writes.
#pragma once

#include "platform/clock/clock.h"
#include "platform/screen/screen.h"
#include "platform/terminal/terminal.h"

namespace varn {

class Display {
 public:
  static constexpr std::chrono::microseconds kFrame{16667};

  Display(Screen& screen, Terminal& terminal, Clock& clock)
      : screen_(screen), terminal_(terminal), clock_(clock) {}

  // Shows the screen now, if it changed since it was last shown. Called
  // whenever the program waits, and by a routine that draws a notice before
  // long work, so that the notice stands while the work runs.
  void present();
  // The screen changed: shows it when a frame has passed since the last time.
  void changed();
  int presents() const { return presents_; }

 private:
  Screen& screen_;
  Terminal& terminal_;
  Clock& clock_;
  uint64_t shown_generation_ = ~uint64_t{0};
  Clock::TimePoint last_present_{};
  int presents_ = 0;
  unsigned calls_ = 0;
};

}  // namespace varn
