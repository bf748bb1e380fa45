// ErrorSession: the program on a headless terminal, a FakeClock, a recording
// tone sink and a temporary directory as the drive, with the colour table and
// the error procedures in place, for the tests of the error handling.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "error_handling/error_procedures.h"
#include "platform/clock/fake_clock.h"
#include "platform/screen/screen_text.h"
#include "platform/terminal/headless_terminal.h"
#include "platform/tone/tone.h"
#include "program/program.h"
#include "screen_conventions/colorset.h"
#include "support/headless_session.h"
#include "support/temp_dir.h"

namespace varn {

struct ErrorSession {
  // The wall clock starts at 09:05:07 on March 7th, 2024.
  static LocalTime start_time() { return {Date::from_ymd(2024, 3, 7), 9, 5, 7}; }

  explicit ErrorSession(const std::string& printer_port = {}) : printer_port_(printer_port) {
    program.colours = colour_table();
    register_error_procedures(program);
  }

  Settings settings() const {
    Settings s = testing::settings_on(drive);
    s.printer = printer_port_.empty() ? (drive.path() / "lpt-missing" / "lp0").string() : printer_port_;
    return s;
  }

  std::filesystem::path host(const std::string& name) const { return drive.path() / name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(host(name)); }
  std::string read(const std::string& name) const { return testing::read_bytes(host(name)); }
  void write(const std::string& name, const std::string& bytes) const { testing::write_bytes(host(name), bytes); }
  std::string log() const { return read("VARNERR.TXT"); }
  // The line SHOW_ERR logs for message at the start time.
  static std::string log_line(const std::string& message) {
    return "Date: 03/07/24 Time: 09:05:07 ** Error: " + message + "\r\n";
  }
  // The terminal's last frame, one row.
  std::string shown(int row, int col0 = 0, int col1 = Screen::kCols - 1) const {
    return row_text(term.frame(), row, col0, col1);
  }
  Attribute attr(const std::string& spec) const {
    return ColourSetting().parse(spec, platform.screen.monochrome()).standard();
  }

  std::string printer_port_;
  testing::TempDir drive;
  FakeClock clock{start_time()};
  HeadlessTerminal term{clock};
  RecordingToneSink tones;
  Platform platform{term, clock, tones, settings()};
  Program program{platform};
};

// Runs body, which must end in a break; returns the break's message.
template <typename Body>
std::optional<std::string> break_of(Body&& body) {
  try {
    body();
  } catch (const Break& b) {
    return b.message;
  }
  return std::nullopt;
}

}  // namespace varn
