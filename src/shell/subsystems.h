// Connects the main routine to the other subsystems of the program: the
// password screens (FOPENPAS, PASEDIT) and the mouse adapter (M_SET_ON,
// M_SET_OFF).
#pragma once

#include "shell/program.h"

namespace varn {

// Sets program.subsystems to the program's own routines.
void wire_subsystems(Program& program);

}  // namespace varn
