// Connects the main routine to the other subsystems of the program: the
// password screens (open_password_table, run_password_browser), the mouse adapter (M_SET_ON,
// M_SET_OFF) and the context help that the password browser binds to F1.
#pragma once

#include "session/program.h"

namespace varn {

// Sets program.subsystems and program.context_help to the program's own
// routines. Program must outlive the calls.
void wire_subsystems(Program& program);

}  // namespace varn
