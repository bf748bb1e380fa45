// ErrorSession: the program on the shared stack and a temporary drive, with
// the colour table, the mouse adapter's switch and the error procedures in
// place and a printer port that cannot be opened, for the tests of the error
// handling; readers of the drive's files and of the terminal's last frame.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "error_handling/error_procedures.h"
#include "mouse/mouse_adapter.h"
#include "platform/screen/screen_text.h"
#include "screen_layout/colour_setup.h"
#include "support/on_temp_drive.h"
#include "support/program_stack.h"

namespace varn {

struct ErrorSession : testing::OnTempDrive<testing::ProgramStack> {
  // The wall clock starts at 09:05:07 on March 7th, 2024.
  static LocalTime start_time() { return {Date::from_ymd(2024, 3, 7), 9, 5, 7}; }

  ErrorSession()
      : OnTempDrive({.start = start_time(), .settings = [](Settings& s) {
                       s.printer = (s.drive / "lpt-missing" / "lp0").string();
                     }}) {
    theme.colours = colour_table();
    // The mouse adapter, which the printer prompt's Quit switches off.
    subsystems.switch_mouse_off = [this] { switch_mouse_off(platform, mouse); };
    register_error_procedures(platform, theme, error_report, subsystems);
  }

  // The mouse adapter's state, for the switch above.
  MouseState mouse;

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
