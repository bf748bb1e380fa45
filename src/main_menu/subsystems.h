// Connects the main routine to the other subsystems of the program: the
// password screens (open_password_table, run_password_browser), the mouse adapter (M_SET_ON,
// M_SET_OFF) and the context help that the password browser binds to F1.
#pragma once

#include "main_menu/program.h"

namespace varn {

// Sets program.subsystems to the program's own routines; the password
// browser's gets the context help to bind to F1. Program must outlive the calls.
void wire_subsystems(Program& program);

}  // namespace varn
