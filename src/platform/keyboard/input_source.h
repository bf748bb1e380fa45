// InputSource: where the keyboard's input comes from, and what it delivers.
//
// The keyboard owns the idea of input: a key in the program's key codes
// (keyboard/key_codes.h) or a mouse report, polled from a source until a
// deadline. The terminal is the source the program runs on (Terminal
// implements this); a headless terminal replays a script in tests.
#pragma once

#include <optional>
#include <variant>

#include "platform/clock/clock.h"
#include "platform/errors/stop_request.h"  // Hangup, thrown by the keyboard's waits

namespace varn {

struct MouseReport {
  enum class Kind { move, left_press, right_press, middle_press, release };
  Kind kind = Kind::move;
  int col = 0, row = 0;  // the cell the pointer is on, from 0
  friend bool operator==(const MouseReport&, const MouseReport&) = default;
};

struct KeyInput {
  int code = 0;  // the program's key code
  friend bool operator==(const KeyInput&, const KeyInput&) = default;
};

using InputEvent = std::variant<KeyInput, MouseReport>;

class InputSource {
 public:
  virtual ~InputSource() = default;

  // Waits for input until deadline (TimePoint::max() waits without limit).
  virtual std::optional<InputEvent> poll(Clock::TimePoint deadline) = 0;
  // True once SIGTERM or SIGHUP asked the program to end.
  virtual bool hangup_requested() const { return false; }
};

}  // namespace varn
