// Program: the whole program's wiring: the platform and the state the
// subsystems share, held for the whole run. run_varnpas builds one; the main
// routine and wire_subsystems take it, and hand every other routine only the
// parts it uses (the platform, the theme, the session, the error report, the
// subsystem table).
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

  // The mouse adapter's countdowns and driver state, kept for the whole run
  // (the adapter's switches in the subsystem table work on it).
  MouseState mouse;

  // The routines of other subsystems, set by wire_subsystems().
  Subsystems subsystems;
};

}  // namespace varn
