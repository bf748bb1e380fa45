// WitnessTerminal: a Terminal in front of a HeadlessTerminal that keeps what
// the user saw: the screen shown when each key was taken and, once asked
// (keep_presented), every frame presented, in order.
#pragma once

#include <optional>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/terminal/headless_terminal.h"

namespace varn::testing {

class WitnessTerminal final : public Terminal {
 public:
  explicit WitnessTerminal(HeadlessTerminal& inner) : inner_(inner) {}
  void present(const Screen& screen) override {
    inner_.present(screen);
    shown_ = screen;
    if (keep_presented) presented.push_back(screen);
  }
  std::optional<InputEvent> poll(Clock::TimePoint deadline) override {
    std::optional<InputEvent> event = inner_.poll(deadline);
    if (event) at_key.push_back(shown_);
    return event;
  }
  bool colour_display() const override { return inner_.colour_display(); }
  bool mouse_available() const override { return inner_.mouse_available(); }
  void set_mouse_reporting(bool on) override { inner_.set_mouse_reporting(on); }
  void bell() override { inner_.bell(); }
  bool plays_tones() const override { return inner_.plays_tones(); }
  void tone(int hz, int ms) override { inner_.tone(hz, ms); }
  bool hangup_requested() const override { return inner_.hangup_requested(); }

  std::vector<Screen> at_key;     // the screen shown when each key was taken
  bool keep_presented = false;
  std::vector<Screen> presented;  // every frame presented while keep_presented

 private:
  HeadlessTerminal& inner_;
  Screen shown_;
};

}  // namespace varn::testing
