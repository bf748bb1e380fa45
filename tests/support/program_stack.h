// ProgramStack: a PlatformStack with the program's shared state on its
// platform, as the program's routines take it: the theme (the colour
// variables, blank until a test loads them), the session (who is signed in,
// the start-up variables), the error report, and the subsystem table (empty:
// a test sets the stand-ins it needs).
#pragma once

#include <filesystem>
#include <utility>

#include "session/error_report.h"
#include "session/session.h"
#include "session/subsystems.h"
#include "session/theme.h"
#include "support/platform_stack.h"

namespace varn::testing {

class ProgramStack : public PlatformStack {
 public:
  explicit ProgramStack(const std::filesystem::path& drive, StackOptions options = {})
      : PlatformStack(drive, std::move(options)), theme(platform.screen) {}

  Theme theme;
  Session session;
  ErrorReport error_report;
  Subsystems subsystems;
};

}  // namespace varn::testing
