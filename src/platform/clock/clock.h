// Clock: every date, time and wait of the program goes through it.
//
// now() is monotonic, for deadlines and waits; local() is the wall-clock
// date and time of day. SystemClock reads the machine; FakeClock (tests)
// moves only when told or when something sleeps on it.
#pragma once

#include <chrono>

#include "platform/values/date.h"

namespace varn {

struct LocalTime {
  Date date;
  int hour = 0, minute = 0, second = 0;
  std::string text() const;  // "HH:MM:SS"
};

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;
  // A tick of the PC clock, 1/18.2 second.
  static constexpr std::chrono::microseconds kTick{54945};

  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
  virtual LocalTime local() const = 0;
  virtual void sleep_until(TimePoint when) = 0;
  void sleep_for(Duration d) { sleep_until(now() + d); }
};

}  // namespace varn
