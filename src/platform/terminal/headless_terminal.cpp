/*
 * Stands in for a real terminal by comparing each presented screen with the frame it kept and by
 * answering polls from a queue, with time moved only through the borrowed clock.
 */
#include "platform/terminal/headless_terminal.h"

#include "platform/screen/screen_text.h"

namespace varn {

void HeadlessTerminal::add(Clock::TimePoint when, std::string_view keys) {
  // The cast keeps bytes from 0x80 up positive where char is signed: 0xE9 is key 233.
  for (char c : keys) script_.push_back({when, KeyInput{static_cast<unsigned char>(c)}});
}

void HeadlessTerminal::present(const Screen& screen) {
  for (int r = 0; r < Screen::kRows; ++r) {
    for (int c = 0; c < Screen::kCols; ++c) {
      const Cell& cell = screen.at(r, c);
      if (frame_.at(r, c) == cell) continue;
      frame_.put(r, c, cell);
      ++cells_written_;
    }
  }
  frame_.move_cursor(screen.row(), screen.col());
  frame_.set_cursor_visible(screen.cursor_visible());
  ++presents_;
}

std::optional<InputEvent> HeadlessTerminal::poll(Clock::TimePoint deadline) {
  // Tested first, so a hangup leaves the remaining script and the clock untouched.
  if (hangup_) return std::nullopt;
  if (script_.empty()) {
    if (deadline == Clock::TimePoint::max()) {
      throw ScriptExhausted("the input script ran out while the program waited for a key; screen:\n" +
                            screen_text(frame_));
    }
    clock_.sleep_until(deadline);
    return std::nullopt;
  }
  const Scripted& next = script_.front();
  // Only the front is examined: an event scripted later but due earlier waits behind it.
  if (next.due > deadline) {
    clock_.sleep_until(deadline);
    return std::nullopt;
  }
  clock_.sleep_until(next.due);
  // Copied out before the pop, which ends the life of what next refers to.
  InputEvent event = next.event;
  script_.pop_front();
  return event;
}

void HeadlessTerminal::set_mouse_reporting(bool on) {
  mouse_reporting_ = on;
  mouse_switches_.push_back(on);
}

}  // namespace varn
