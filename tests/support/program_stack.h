// ProgramStack: a PlatformStack with the program's state on its platform.
#pragma once

#include <filesystem>
#include <utility>

#include "main_menu/program.h"
#include "support/platform_stack.h"

namespace varn::testing {

class ProgramStack : public PlatformStack {
 public:
  explicit ProgramStack(const std::filesystem::path& drive, StackOptions options = {})
      : PlatformStack(drive, std::move(options)), program(platform) {}

  Program program;
  // The program's parts, as the routines take them.
  Theme& theme = program.theme;
  Session& session = program.session;
  ErrorReport& error_report = program.error_report;
  Subsystems& subsystems = program.subsystems;
};

}  // namespace varn::testing
