// Terminal: shows a Screen and delivers what the user types.
//
// present() makes the terminal show the screen, writing only the cells that
// changed since the last present. poll() waits until input arrives or the
// deadline passes; keys come decoded into the program's key codes
// (keyboard/key_codes.h), mouse reports as cell positions and buttons.
// NcursesTerminal works on the real terminal; HeadlessTerminal (tests)
// replays a script and keeps the last presented frame.
#pragma once

#include "platform/keyboard/input_source.h"
#include "platform/screen/screen.h"

namespace varn {

class Terminal : public InputSource {
 public:
  virtual void present(const Screen& screen) = 0;
  // poll() and hangup_requested(), from InputSource: the keyboard's input.

  // The colour display test: false when the terminal shows no colours.
  virtual bool colour_display() const = 0;
  // Whether mouse reports can be had, and switching their reporting.
  virtual bool mouse_available() const = 0;
  virtual void set_mouse_reporting(bool on) = 0;
  // Sound: a bell, or a tone on terminals that play tones (Linux console).
  virtual void bell() = 0;
  virtual bool plays_tones() const { return false; }
  virtual void tone(int /*hz*/, int /*milliseconds*/) {}
};

}  // namespace varn
