// Terminal: shows a Screen and delivers what the user types.
//
// present() makes the terminal show the screen, writing only the cells that
// changed since the last present. poll() waits until input arrives or the
// deadline passes; keys come decoded into the program's key codes
// (keyboard/key_codes.h), mouse reports as cell positions and buttons.
// NcursesTerminal works on the real terminal; HeadlessTerminal (tests)
// replays a script and keeps the last presented frame.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/clock/clock.h"
#include "platform/screen/screen.h"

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

// Thrown by the keyboard's waits once the terminal reports SIGTERM or SIGHUP:
// the main routine then ends the program as its shutdown does.
struct Hangup {};

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual void present(const Screen& screen) = 0;
  // Waits for input until deadline (TimePoint::max() waits without limit).
  virtual std::optional<InputEvent> poll(Clock::TimePoint deadline) = 0;

  // The colour display test: false when the terminal shows no colours.
  virtual bool colour_display() const = 0;
  // Whether mouse reports can be had, and switching their reporting.
  virtual bool mouse_available() const = 0;
  virtual void set_mouse_reporting(bool on) = 0;
  // Sound: a bell, or a tone on terminals that play tones (Linux console).
  virtual void bell() = 0;
  virtual bool plays_tones() const { return false; }
  virtual void tone(int /*hz*/, int /*milliseconds*/) {}
  // True once SIGTERM or SIGHUP asked the program to end.
  virtual bool hangup_requested() const { return false; }
};

}  // namespace varn
