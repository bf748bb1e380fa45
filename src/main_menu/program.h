// Program: the state the program's routines share, and their way to the
// platform. The main routine builds one; every routine receives it.
#pragma once

#include "mouse/mouse_state.h"
#include "platform/platform.h"
#include "session/error_report.h"
#include "session/session.h"
#include "session/subsystems.h"
#include "session/theme.h"

namespace varn {

struct Program {
  explicit Program(Platform& p) : platform(p) {}

  Platform& platform;

  Theme theme{platform.screen};
  Session session;
  ErrorReport error_report;

  // The mouse adapter's countdowns and driver state, kept for the whole run.
  MouseState mouse;

  // The routines of other subsystems, set by wire_subsystems().
  Subsystems subsystems;
};

}  // namespace varn
