// HeadlessTerminal: the Terminal of tests. It keeps the last presented frame
// as a Screen, counts the cells each present() had to write, and replays a
// script of input events on a FakeClock:
//
//   term.type("smith", key::kEnter);            // due now
//   term.at(t0 + 7s, key::kEscape);             // due later
//   term.mouse({MouseReport::Kind::left_press, 10, 4});
//
// A string in the script is one key per byte (its code is the byte's
// value); an int is a key code. poll(deadline) hands out the next event when
// it is due at or before the deadline, moving the clock forward to its time;
// otherwise it moves the clock to the deadline and returns nothing. Events
// come out in the order they were scripted.
//
// When a wait without limit finds the script empty, poll() throws
// ScriptExhausted with the last presented screen as its message, so a test
// that forgot a key fails with a picture instead of hanging.
//
// The clock is borrowed and must outlive the terminal.
#pragma once

#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/clock/fake_clock.h"
#include "platform/screen/screen.h"
#include "platform/terminal/terminal.h"

namespace varn {

class HeadlessTerminal final : public Terminal {
 public:
  class ScriptExhausted : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  struct ToneCall {
    int hz = 0, milliseconds = 0;
    friend bool operator==(const ToneCall&, const ToneCall&) = default;
  };

  explicit HeadlessTerminal(FakeClock& clock) : clock_(clock) {}

  // Script: strings (one key per byte), ints (key codes) and MouseReports.
  template <typename... Items>
  HeadlessTerminal& type(const Items&... items) {
    (add(clock_.now(), items), ...);
    return *this;
  }
  template <typename... Items>
  HeadlessTerminal& at(Clock::TimePoint when, const Items&... items) {
    (add(when, items), ...);
    return *this;
  }
  HeadlessTerminal& mouse(const MouseReport& report) {
    add(clock_.now(), report);
    return *this;
  }
  // Events scripted and not yet delivered.
  size_t pending() const { return script_.size(); }
  // Simulates SIGTERM: hangup_requested() turns true and poll() returns at once.
  void hangup() { hangup_ = true; }

  // Terminal.
  void present(const Screen& screen) override;
  std::optional<InputEvent> poll(Clock::TimePoint deadline) override;
  bool colour_display() const override { return colour_display_; }
  bool mouse_available() const override { return mouse_available_; }
  void set_mouse_reporting(bool on) override;
  void bell() override { ++bells_; }
  bool plays_tones() const override { return plays_tones_; }
  void tone(int hz, int milliseconds) override { tones_.push_back({hz, milliseconds}); }
  bool hangup_requested() const override { return hangup_; }

  // Settings of the simulated terminal.
  void set_colour_display(bool on) { colour_display_ = on; }
  void set_mouse_available(bool on) { mouse_available_ = on; }
  void set_plays_tones(bool on) { plays_tones_ = on; }

  // What the terminal was told.
  const Screen& frame() const { return frame_; }
  uint64_t cells_written() const { return cells_written_; }
  int presents() const { return presents_; }
  int bells() const { return bells_; }
  const std::vector<ToneCall>& tones() const { return tones_; }
  bool mouse_reporting() const { return mouse_reporting_; }
  // Every set_mouse_reporting() call, in order.
  const std::vector<bool>& mouse_switches() const { return mouse_switches_; }

 private:
  struct Scripted {
    Clock::TimePoint due;
    InputEvent event;
  };

  void add(Clock::TimePoint when, std::string_view keys);
  void add(Clock::TimePoint when, const char* keys) { add(when, std::string_view(keys)); }
  void add(Clock::TimePoint when, int code) { script_.push_back({when, KeyInput{code}}); }
  void add(Clock::TimePoint when, const MouseReport& report) {
    script_.push_back({when, report});
  }

  FakeClock& clock_;
  std::deque<Scripted> script_;
  Screen frame_;
  uint64_t cells_written_ = 0;
  int presents_ = 0;
  int bells_ = 0;
  std::vector<ToneCall> tones_;
  std::vector<bool> mouse_switches_;
  bool mouse_reporting_ = false;
  bool colour_display_ = true;
  bool mouse_available_ = true;
  bool plays_tones_ = false;
  bool hangup_ = false;
};

}  // namespace varn
