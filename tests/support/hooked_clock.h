// HookedClock: a platform's clock that is the test's FakeClock, with a hook
// that sees every sleep (a lock retry's pause among them) before the time
// moves on.
#pragma once

#include <functional>

#include "platform/clock/fake_clock.h"

namespace varn::testing {

// Pre: clock outlives the HookedClock.
class HookedClock final : public Clock {
 public:
  explicit HookedClock(FakeClock& clock) : clock_(clock) {}
  TimePoint now() const override { return clock_.now(); }
  LocalTime local() const override { return clock_.local(); }
  void sleep_until(TimePoint when) override {
    if (on_sleep) on_sleep(when - clock_.now());
    clock_.sleep_until(when);
  }
  std::function<void(Duration)> on_sleep;

 private:
  FakeClock& clock_;
};

}  // namespace varn::testing
