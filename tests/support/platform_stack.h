// PlatformStack: the services a test runs the program's routines on, each
// made after those it is built on:
//
//   clock          a FakeClock (the start time is an option)
//   term           a HeadlessTerminal on it, with scripted input
//   witness        a WitnessTerminal in front of term; the platform sees
//                  the terminal through it if the options ask
//   station_clock  the platform's clock: the FakeClock with a sleep hook
//   tones          a ToneLog, with what row 24 showed at each tone
//   platform       the Platform, on the settings of a drive given as a host
//                  directory (adjustable before the platform is made)
//
// and a key script that types keys a gap apart, each after those already
// scripted, so that at most one waits at a time as when a user types.
// ProgramStack adds the program's state; OnTempDrive gives either a
// temporary drive of its own.
//
//   PlatformStack other(drive.path(), {.key_gap = 10ms});
//   other.type({"VARN", key::kEnter});
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "platform/screen/screen_text.h"
#include "platform/terminal/headless_terminal.h"
#include "support/headless_session.h"
#include "support/hooked_clock.h"
#include "support/tone_log.h"
#include "support/witness_terminal.h"

namespace varn::testing {

struct StackOptions {
  // The wall time at the start; the FakeClock's own if none.
  std::optional<LocalTime> start;
  // Whether the terminal reports a colour display.
  bool colour_display = true;
  // Whether the platform draws and reads keys through the witness.
  bool witness = false;
  // Adjusts the drive's settings (the printer, the mouse...) before the
  // platform is made on them.
  std::function<void(Settings&)> settings;
  // Scripted keys come key_gap apart, the first no earlier than first_key
  // after the start.
  Clock::Duration key_gap = std::chrono::milliseconds(1);
  Clock::Duration first_key{};
};

class PlatformStack {
 public:
  // A hot key that a fixture binds to record what a wait state shows.
  static constexpr int kSnapshotKey = key::kF10;

  // Pre: the drive's directory outlives the stack.
  explicit PlatformStack(const std::filesystem::path& drive, StackOptions options = {})
      : clock(clock_at(options.start)),
        term(clock),
        witness(term),
        station_clock(clock),
        platform(platform_terminal(options), station_clock, tones,
                 drive_settings(drive, options.settings)),
        start_(clock.now()),
        script_(term, clock, options.key_gap, start_ + options.first_key) {
    tones.screen = &platform.screen;
  }
  PlatformStack(const PlatformStack&) = delete;
  PlatformStack& operator=(const PlatformStack&) = delete;

  // Scripts keys after those already scripted.
  void type(std::initializer_list<Keys> items) { script_.type(items); }
  // Lets the script's later keys come d after the last one.
  void pause(Clock::Duration d) { script_.pause(d); }
  // Binds the snapshot key: in any wait state that reads keys with hot
  // keys, pressing it runs record.
  void bind_snapshot_key(Keyboard::HotKey record) {
    platform.keyboard.bind(kSnapshotKey, std::move(record));
  }
  Clock::Duration elapsed() const { return clock.now() - start_; }

  // The platform's screen, or another, as text and attributes.
  std::string text(int row, int col0, int col1) const {
    return row_text(platform.screen, row, col0, col1);
  }
  static std::string text(const Screen& s, int row, int col0 = 0, int col1 = Screen::kCols - 1) {
    return row_text(s, row, col0, col1);
  }
  static std::string hex(Attribute attr, int cells) { return attr_cells(attr, cells); }

  FakeClock clock;
  HeadlessTerminal term;
  WitnessTerminal witness;
  HookedClock station_clock;
  ToneLog tones;
  Platform platform;

 private:
  static FakeClock clock_at(const std::optional<LocalTime>& start) {
    if (start) return FakeClock(*start);
    return FakeClock();
  }
  // The terminal as the options set it up, seen through the witness or not.
  Terminal& platform_terminal(const StackOptions& options) {
    term.set_colour_display(options.colour_display);
    if (options.witness) return witness;
    return term;
  }
  static Settings drive_settings(const std::filesystem::path& drive,
                                 const std::function<void(Settings&)>& adjust) {
    Settings settings = settings_on(drive);
    if (adjust) adjust(settings);
    return settings;
  }

  Clock::TimePoint start_;
  KeyScript script_;
};

}  // namespace varn::testing
