// A whole program session for the main menu's and the screens' tests: the
// whole program on the shared stack and a temporary drive (and the current
// directory), with the password screens and the mouse adapter replaced by
// recorders; the bytes of a small table for colour files.
//
// Keys are scripted ten milliseconds apart from two seconds after the start,
// when the opening screen has played, so that at most one waits at a time
// as when a user types (a queued key or a discard of type-ahead never eats
// keys typed later). F10 is a snapshot key: in any wait state that reads
// keys with hot keys it records the screen at that moment.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "main_menu/program.h"
#include "platform/keyboard/key_codes.h"
#include "platform/screen/screen_text.h"
#include "support/dbf_bytes.h"
#include "support/on_temp_drive.h"
#include "support/platform_stack.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {

using namespace std::chrono_literals;

using testing::Keys;
using testing::read_bytes;
using testing::TempDir;
using testing::write_bytes;

// Bytes of a small DBF table of character fields (no memo), for colour files.
inline std::string dbf_bytes(const std::vector<std::pair<std::string, int>>& fields,
                             const std::vector<std::vector<std::string>>& records) {
  std::vector<db::FieldSpec> specs;
  for (const auto& [name, width] : fields) specs.push_back({name, db::FieldType::character, width, 0});
  std::vector<std::string> rows;
  for (const auto& record : records) rows.push_back(testing::dbf_record(specs, record));
  return testing::dbf_table_bytes(specs, rows);
}

class Session {
 public:
  static constexpr int kSnapshotKey = testing::PlatformStack::kSnapshotKey;

  explicit Session(bool colour_display = true,
                   LocalTime start = {Date::from_ymd(2026, 12, 20), 10, 30, 0})
      : stack_(
            {.start = start, .colour_display = colour_display, .key_gap = 10ms, .first_key = 2s}) {
    program.subsystems.open_password_table = [this](const std::string& directory) {
      table_open_calls.push_back(directory);
      if (on_table_open) on_table_open(directory);
      return table_open_answer;
    };
    program.subsystems.run_password_browser = [this](const std::string& directory) {
      browser_calls.push_back(directory);
    };
    program.subsystems.switch_mouse_on = [this] {
      ++mouse_on;
      return false;
    };
    program.subsystems.switch_mouse_off = [this] { ++mouse_off; };
    stack_.bind_snapshot_key([this](const WaitState& state) {
      snapshots.push_back(platform.screen);
      wait_states.push_back(state);
      if (on_snapshot) on_snapshot();
    });
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Scripts keys, each ten milliseconds after the one before.
  Session& keys(std::initializer_list<Keys> items) {
    stack_.type(items);
    return *this;
  }

  // A module directory on the drive with a password table in it (the
  // main menu only tests that the file exists).
  void install_table(const std::string& directory) {
    write_bytes(drive / directory / "VARNPAS.CFG", "");
  }

  std::string varn_dat() const { return read_bytes(drive / "VARN.DAT"); }
  Clock::Duration elapsed() const { return stack_.elapsed(); }

 private:
  testing::OnTempDrive<testing::PlatformStack> stack_;

 public:
  // The stack's parts.
  const TempDir& drive = stack_.drive;
  FakeClock& clock = stack_.clock;
  HeadlessTerminal& term = stack_.term;
  testing::ToneLog& tones = stack_.tones;
  Platform& platform = stack_.platform;
  // The whole program on the platform, and its parts.
  Program program{stack_.platform};
  Theme& theme = program.theme;
  varn::Session& session = program.session;
  ErrorReport& error_report = program.error_report;

  std::vector<std::string> table_open_calls, browser_calls;
  bool table_open_answer = true;
  std::function<void(const std::string&)> on_table_open;
  int mouse_on = 0, mouse_off = 0;
  std::vector<Screen> snapshots;
  std::vector<WaitState> wait_states;
  // Runs at each snapshot key, after the screen was recorded: what happens
  // meanwhile elsewhere (another station's work) while this one waits there.
  std::function<void()> on_snapshot;
};

}  // namespace varn::shell_testing
