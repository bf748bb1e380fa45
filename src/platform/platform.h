// Platform: owns the services the program's routines use. Built from parts,
// so that a test builds one from a HeadlessTerminal, a FakeClock, a
// recording tone sink and a temporary directory as the drive.
#pragma once

#include "platform/clock/clock.h"
#include "platform/db/work_areas.h"
#include "platform/errors/error_dispatch.h"
#include "platform/errors/routine_stack.h"
#include "platform/files/dos_path.h"
#include "platform/files/leftover_sweeps.h"
#include "platform/files/low_file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/printer/printer.h"
#include "platform/screen/screen.h"
#include "platform/settings/settings.h"
#include "platform/terminal/display.h"
#include "platform/terminal/terminal.h"
#include "platform/tone/tone.h"

namespace varn {

class Platform {
 public:
  Platform(Terminal& terminal, Clock& clock, ToneSink& tones, Settings settings);
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  Settings settings;
  Terminal& terminal;
  Clock& clock;
  RoutineStack routines;
  ErrorDispatch errors;
  Screen screen;
  Display display;
  Keyboard keyboard;
  ToneGenerator tone;
  DosPaths paths;
  // The directories whose stale temporaries this run has removed.
  LeftoverSweeps leftovers;
  LowFiles files;
  db::WorkAreas tables;
  Printer printer;
  // Whether the input services show their status indicators (SET SCOREBOARD).
  bool status_indicators = true;
};

}  // namespace varn
