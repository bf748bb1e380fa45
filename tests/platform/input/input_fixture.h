// A Platform for the input services' tests: a HeadlessTerminal and a
// FakeClock, a recording tone sink and a temporary directory as the drive.
//
// Keys are scripted a millisecond apart, so that no more than one is ever
// waiting: the 15-key type-ahead ring never overflows, and a service that
// looks for waiting keys (the browse's idle call) sees the keyboard as a
// user's typing leaves it. A hot key (snapshot_key) records what a wait
// state looks like in the middle of a read.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/fake_clock.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "platform/screen/screen_text.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "support/headless_session.h"
#include "support/temp_dir.h"

namespace varn::testing {

// What a wait state showed when the snapshot key was pressed.
struct Snapshot {
  WaitState wait;
  Screen screen;
};

class InputTest : public ::testing::Test {
 protected:
  static constexpr int kSnapshotKey = key::kF10;

  InputTest() : term(clock), platform(term, clock, tones, settings_on(drive)) {
    // Standard, enhanced and unselected all differ, so each shows in a test.
    platform.screen.set_colour("W/N,N/W,N,N,W+/B");
    platform.keyboard.bind(kSnapshotKey, [this](const WaitState& wait) {
      snapshots.push_back({wait, platform.screen});
    });
  }

  // Scripts keys after those already scripted, one a millisecond.
  void type(std::initializer_list<Keys> items) { script_.type(items); }

  const Screen& screen() const { return platform.screen; }
  std::string text(int row, int col0, int col1) const { return row_text(platform.screen, row, col0, col1); }
  std::string attrs(int row, int col0, int col1) const {
    return attr_hex(platform.screen, row, col0, col1);
  }
  static std::string hex(Attribute attr, int cells) { return attr_cells(attr, cells); }
  Attribute standard() const { return platform.screen.colour().standard(); }
  Attribute enhanced() const { return platform.screen.colour().enhanced(); }
  Attribute unselected() const { return platform.screen.colour().unselected(); }

  FakeClock clock;
  HeadlessTerminal term;
  RecordingToneSink tones;
  TempDir drive;
  Platform platform;
  std::vector<Snapshot> snapshots;

 private:
  KeyScript script_{term, clock, std::chrono::milliseconds(1)};
};

}  // namespace varn::testing
