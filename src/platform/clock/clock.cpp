/*
 * Implements the real and the test clock behind one interface, along with the text form of a time
 * of day. The fake clock derives its wall time from the distance now_ has moved since a stored
 * origin.
 */
#include <cstdio>
#include <ctime>
#include <thread>

#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"

namespace varn {

std::string LocalTime::text() const {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour % 100, minute % 100, second % 100);
  return buf;
}

Clock::TimePoint SystemClock::now() const { return std::chrono::steady_clock::now(); }

LocalTime SystemClock::local() const {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday), tm.tm_hour, tm.tm_min,
          tm.tm_sec};
}

void SystemClock::sleep_until(TimePoint when) { std::this_thread::sleep_until(when); }

FakeClock::FakeClock(LocalTime start) : wall_origin_(start) {}

// Both origins move together, so local() restarts from t while now() stays unchanged and pending
// deadlines keep their meaning.
void FakeClock::set_local(LocalTime t) {
  wall_origin_ = t;
  wall_origin_now_ = now_;
}

LocalTime FakeClock::local() const {
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(now_ - wall_origin_now_).count();
  // Counted in seconds since the origin's midnight, so whole days carry into the date: 10:30:00
  // plus 14 hours is 88200, which gives one day and 00:30:00.
  int64_t total = wall_origin_.hour * 3600 + wall_origin_.minute * 60 + wall_origin_.second + seconds;
  const int64_t days = total / 86400;
  total %= 86400;
  return {Date::from_julian(wall_origin_.date.julian() + days), static_cast<int>(total / 3600),
          static_cast<int>(total / 60 % 60), static_cast<int>(total % 60)};
}

}  // namespace varn
