#include "platform/tone/tone.h"

#include <chrono>

namespace varn {
namespace {

// Below this the PC speaker gives nothing one can hear: the tone is silence.
constexpr int kLowestAudible = 20;
// A duration is a 16-bit tick count on the PC; longer ones are cut there
// (and cannot overflow the clock's arithmetic).
constexpr double kLongestTicks = 65535;

}  // namespace

Clock::Duration tone_duration(double ticks) {
  if (!(ticks > 0)) return Clock::Duration::zero();
  if (ticks > kLongestTicks) ticks = kLongestTicks;
  return std::chrono::duration_cast<Clock::Duration>(
      std::chrono::duration<double, std::micro>(ticks * static_cast<double>(Clock::kTick.count())));
}

void ToneGenerator::tone(int hz, double ticks) {
  if (present_) present_();
  if (!(ticks > 0)) ticks = 0;
  if (hz >= kLowestAudible) sink_.tone(hz, ticks);
  clock_.sleep_for(tone_duration(ticks));
}

}  // namespace varn
