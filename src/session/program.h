// Program: the state the program's routines share, and their way to the
// platform. The main routine builds one; every routine receives it.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"
#include "session/error_report.h"
#include "session/mouse_state.h"
#include "session/session.h"
#include "session/theme.h"

namespace varn {

struct Program {
  explicit Program(Platform& p) : platform(p) {}

  Platform& platform;

  Theme theme{platform.screen};
  Session session;
  ErrorReport error_report;

  // The context help, which the password browser binds to F1 (empty until
  // the help exists).
  Keyboard::HotKey context_help;

  // The mouse adapter's countdowns and driver state, kept for the whole run.
  MouseState mouse;

  // The routines of other subsystems that the main routine calls, set by
  // whoever links them (wire_subsystems() in the program, fakes in tests).
  // One left unset is not called; an unset open_password_table counts as false.
  struct Subsystems {
    std::function<bool(Program&, const std::string& directory)> open_password_table;
    std::function<void(Program&, const std::string& directory)> run_password_browser;
    std::function<bool(Program&)> switch_mouse_on;
    std::function<void(Program&)> switch_mouse_off;
  } subsystems;
};

}  // namespace varn
