// The mouse adapter: turns mouse events into keystrokes in the keyboard's
// type-ahead ring, as if the keys had been typed, so that every screen works
// with the mouse without knowing about it.
//
//   left button pressed    Enter        1C0Dh
//   right button pressed   Escape       011Bh
//   middle button pressed  F1           3B00h
//   movement               an arrow for every tenth movement event along the
//                          dominant axis (4D00h right, 4B00h left, 5000h down,
//                          4800h up)
//
// M_SET_ON installs the event routine (keyboard mouse sink, terminal mouse
// reporting on) and M_SET_OFF removes it. The terminal reports movement as
// cells; one motion report is one movement event, and its cell step becomes
// the motion counters of the mouse driver: 8 pixels a cell at 400 horizontal
// and 800 vertical mickeys per 8 pixels.
#pragma once

#include <cstdint>

#include "mouse/mouse_state.h"
#include "platform/keyboard/input_source.h"
#include "platform/keyboard/key_ring.h"

namespace varn {

class Platform;

// The condition bits of a mouse event, as the event mask names them.
namespace mouse_condition {
inline constexpr uint16_t kMoved = 0x01;
inline constexpr uint16_t kLeftPressed = 0x02;
inline constexpr uint16_t kRightPressed = 0x08;
inline constexpr uint16_t kMiddlePressed = 0x20;
}  // namespace mouse_condition

// The driver's motion counters: movement in mickeys since the last read,
// positive to the right and down.
struct MotionCounters {
  int horizontal = 0, vertical = 0;
};

// Mickeys per cell on each axis (8 pixels a cell).
inline constexpr int kHorizontalMickeysPerCell = 400;
inline constexpr int kVerticalMickeysPerCell = 800;

// The event routine over the adapter's state. It makes at most one key per
// event and only inserts into the ring; a full ring drops the key.
// The state and the ring must outlive the routine.
class MouseEventRoutine {
 public:
  MouseEventRoutine(MouseState& state, KeyRing& ring) : state_(state), ring_(ring) {}

  // One event of the driver. A button press wins over movement, and left
  // over right over middle; counters are used only for a movement.
  void on_event(uint16_t condition, MotionCounters counters);

  // One terminal report: presses become their condition bit; a motion
  // report is a movement whose counters are its cell step from the last
  // motion report (the first one after a reset only sets the position);
  // releases are not events.
  void on_report(const MouseReport& report);

 private:
  void insert(key::KeyWord word) { ring_.insert(word); }

  MouseState& state_;
  KeyRing& ring_;
};

// M_SET_ON: false when the setting mouse is off or the terminal has no mouse;
// otherwise resets the adapter's driver state (the next motion only sets the
// starting position), installs the event routine as the keyboard's mouse
// sink, switches the terminal's mouse reporting on and returns true. The
// countdowns keep their values. Safe to call while already on.
// Pre: M_SET_OFF runs before state goes (the sink refers to it).
bool switch_mouse_on(Platform& platform, MouseState& state);

// M_SET_OFF: removes the event routine and switches mouse reporting off.
void switch_mouse_off(Platform& platform, MouseState& state);

}  // namespace varn
