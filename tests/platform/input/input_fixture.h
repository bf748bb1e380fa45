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
#include <stdlib.h>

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

namespace varn::testing {

class TempDrive {
 public:
  TempDrive() {
    std::string pattern = (std::filesystem::temp_directory_path() / "varn-input-XXXXXX").string();
    if (char* made = mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDrive() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDrive(const TempDrive&) = delete;
  TempDrive& operator=(const TempDrive&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline Settings settings_on(const TempDrive& drive) {
  Settings settings;
  settings.drive = drive.path();
  return settings;
}

// One item of a key script: a text (one key per byte) or a key code.
struct Keys {
  Keys(const char* text) {
    for (const char* p = text; *p; ++p) codes.push_back(static_cast<unsigned char>(*p));
  }
  Keys(int code) : codes{code} {}
  std::vector<int> codes;
};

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
  void type(std::initializer_list<Keys> items) {
    if (due_ < clock.now()) due_ = clock.now();
    for (const Keys& item : items)
      for (int code : item.codes) term.at(due_ += std::chrono::milliseconds(1), code);
  }

  const Screen& screen() const { return platform.screen; }
  std::string text(int row, int col0, int col1) const { return row_text(platform.screen, row, col0, col1); }
  std::string attrs(int row, int col0, int col1) const {
    return attr_hex(platform.screen, row, col0, col1);
  }
  static std::string hex(Attribute attr, int cells) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < cells; ++i) {
      out += kDigits[attr >> 4];
      out += kDigits[attr & 15];
    }
    return out;
  }
  Attribute standard() const { return platform.screen.colour().standard(); }
  Attribute enhanced() const { return platform.screen.colour().enhanced(); }
  Attribute unselected() const { return platform.screen.colour().unselected(); }

  FakeClock clock;
  HeadlessTerminal term;
  RecordingToneSink tones;
  TempDrive drive;
  Platform platform;
  std::vector<Snapshot> snapshots;

 private:
  Clock::TimePoint due_{};
};

}  // namespace varn::testing
