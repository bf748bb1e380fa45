// VARNPAS: the main routine, the whole life of the program: start-up, the
// module menu until the user leaves it, and the shutdown.
//
// Everything after saving the starting screen and switching the status
// indicators off runs inside the program's one recovery block: a Break
// (from the error screen, the printer prompt, or a run-time error that no
// procedure handled) abandons whatever runs and ends the program there,
// with the mouse adapter off and the screen left as it stood; a Hangup
// (SIGTERM or SIGHUP seen by a wait) ends it as the shutdown does; a Quit
// (the printer prompt's Quit) ends it at once.
#pragma once

#include "main_menu/program.h"

namespace varn {

// PUBLIC: declares the shared variables: module_name "VARNPAS" and the colour
// variables (blank until COLORSET gives them their values).
void declare_shared_variables(Session& session, Theme& theme);

// Runs the program. Returns when it ends; program.error_report.break_message
// then holds what a break left for stderr (empty when the program ended
// normally or the error screen showed the error). The exit status is 0
// either way.
void run_program(Program& program);

}  // namespace varn
