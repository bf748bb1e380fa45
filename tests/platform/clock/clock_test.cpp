/*
 * Drives the fake clock through sleeps, jumps and set times, checking that its running time and
 * its local time move on without waiting, then takes a few plausible readings from the system
 * clock.
 */
#include <gtest/gtest.h>

#include "platform/clock/fake_clock.h"
#include "platform/clock/system_clock.h"

namespace varn {
namespace {

using namespace std::chrono_literals;

TEST(FakeClock, SleepingMovesTimeForwardAtOnceAndNeverBack) {
  FakeClock clock;
  const auto t0 = clock.now();
  clock.sleep_for(5s);
  EXPECT_EQ(clock.now() - t0, 5s);
  clock.sleep_until(t0 + 2s);  // already past
  EXPECT_EQ(clock.now() - t0, 5s);
  clock.advance(Clock::kTick);
  EXPECT_EQ(clock.now() - t0, 5s + 54945us);
}

TEST(FakeClock, WallTimeMovesWithTheClockAcrossMidnight) {
  FakeClock clock({Date::from_ymd(2026, 12, 31), 23, 59, 58});
  EXPECT_EQ(clock.local().text(), "23:59:58");
  EXPECT_EQ(clock.local().date.text(), "12/31/26");
  clock.sleep_for(3s);
  EXPECT_EQ(clock.local().text(), "00:00:01");
  EXPECT_EQ(clock.local().date.text(), "01/01/27");
  // Setting the local time replaces the date as well, and the next advance counts on from there,
  // here on a leap day.
  clock.set_local({Date::from_ymd(2000, 2, 29), 7, 5, 9});
  clock.advance(1h);
  EXPECT_EQ(clock.local().text(), "08:05:09");
  EXPECT_EQ(clock.local().date.text(), "02/29/00");
}

TEST(SystemClock, TellsAPlausibleLocalTime) {
  SystemClock clock;
  const LocalTime t = clock.local();
  EXPECT_GE(t.date.year(), 2020);
  EXPECT_EQ(t.text().size(), 8u);
  const auto first = clock.now();
  // Two readings may be equal, so only a step back fails.
  EXPECT_LE(first, clock.now());
}

}  // namespace
}  // namespace varn
