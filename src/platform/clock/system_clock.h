#pragma once

#include "platform/clock/clock.h"

namespace varn {

// The machine's clocks: steady_clock for waits, local time from the system.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override;
  LocalTime local() const override;
  void sleep_until(TimePoint when) override;
};

}  // namespace varn
