#include "mouse/mouse_adapter.h"

#include <cstdlib>

#include "platform/platform.h"

namespace varn {

namespace {

// The high byte is the scan code and the low byte the character: 1C and 0D for Enter.
constexpr key::KeyWord kEnterWord = 0x1C0D;
constexpr key::KeyWord kEscapeWord = 0x011B;
constexpr key::KeyWord kF1Word = 0x3B00;
constexpr uint8_t kCountdownStart = 10;
// Arrow scan codes by direction: 0 right, 1 left, 2 down, 3 up.
constexpr uint8_t kArrowScan[4] = {0x4D, 0x4B, 0x50, 0x48};

}  // namespace

void MouseEventRoutine::on_event(uint16_t condition, MotionCounters counters) {
  using namespace mouse_condition;
  if (condition & kLeftPressed) return insert(kEnterWord);
  if (condition & kRightPressed) return insert(kEscapeWord);
  if (condition & kMiddlePressed) return insert(kF1Word);

  int h = counters.horizontal, v = counters.vertical;
  int horizontal_direction = h < 0 ? 1 : 0;
  int vertical_direction = v < 0 ? 3 : 2;
  h = std::abs(h);
  v = std::abs(v);
  // Ties, and no movement at all, count as horizontal.
  int direction;
  // The comparison is in mickeys, not cells: one cell right and one down gives 400 against 800, so
  // the step counts as vertical.
  if (h >= v) {
    if (--state_.horizontal_countdown != 0) return;
    direction = horizontal_direction;
  } else {
    if (--state_.vertical_countdown != 0) return;
    direction = vertical_direction;
  }
  // Both countdowns restart, so steps gathered on the other axis are dropped. From 10, nine events
  // along an axis make no key and the tenth inserts one arrow.
  state_.horizontal_countdown = kCountdownStart;
  state_.vertical_countdown = kCountdownStart;
  insert(static_cast<key::KeyWord>(kArrowScan[direction] << 8));
}

void MouseEventRoutine::on_report(const MouseReport& report) {
  using Kind = MouseReport::Kind;
  switch (report.kind) {
    case Kind::left_press: return on_event(mouse_condition::kLeftPressed, {});
    case Kind::right_press: return on_event(mouse_condition::kRightPressed, {});
    case Kind::middle_press: return on_event(mouse_condition::kMiddlePressed, {});
    case Kind::release: return;
    case Kind::move: break;
  }
  // A press does not read the counters: its position is not a motion
  // position, so movement that came with it counts at the next motion.
  MouseState::Cell here{report.col, report.row};
  auto last = state_.last_motion;
  // Stored before the early return, so the first report after a reset becomes the starting point
  // for the next.
  state_.last_motion = here;
  if (!last) return;
  on_event(mouse_condition::kMoved,
           {(here.col - last->col) * kHorizontalMickeysPerCell,
            (here.row - last->row) * kVerticalMickeysPerCell});
}

bool switch_mouse_on(Platform& platform, MouseState& state) {
  if (!platform.settings.mouse || !platform.terminal.mouse_available()) return false;
  // The driver's reset: the motion counters start afresh.
  state.last_motion.reset();
  MouseState* adapter_state = &state;
  KeyRing* ring = &platform.keyboard.ring();
  platform.keyboard.set_mouse_sink([adapter_state, ring](const MouseReport& report) {
    MouseEventRoutine(*adapter_state, *ring).on_report(report);
  });
  platform.terminal.set_mouse_reporting(true);
  state.installed = true;
  return true;
}

void switch_mouse_off(Platform& platform, MouseState& state) {
  platform.keyboard.set_mouse_sink(nullptr);
  if (platform.settings.mouse && platform.terminal.mouse_available())
    platform.terminal.set_mouse_reporting(false);
  state.installed = false;
}

}  // namespace varn
