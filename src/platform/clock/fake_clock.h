#pragma once

#include "platform/clock/clock.h"

namespace varn {

// A clock for tests: time stands still until advanced; sleeping advances it
// at once. The wall time starts at the given moment and moves with now().
class FakeClock final : public Clock {
 public:
  explicit FakeClock(LocalTime start = {Date::from_ymd(2026, 12, 20), 10, 30, 0});
  TimePoint now() const override { return now_; }
  LocalTime local() const override;
  void sleep_until(TimePoint when) override {
    if (when > now_) now_ = when;
  }
  void advance(Duration d) { now_ += d; }
  void set_local(LocalTime t);

 private:
  TimePoint now_{std::chrono::hours(1000)};
  TimePoint wall_origin_now_{std::chrono::hours(1000)};
  LocalTime wall_origin_;
};

}  // namespace varn
