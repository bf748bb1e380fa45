/*
 * Fills the hooks through which the main routine reaches the password screens and the mouse
 * adapter; it skips an unset one, so this must run before it.
 */
#include "shell/subsystems.h"

#include "help/varnhelp.h"
#include "mouse/mouse_adapter.h"
#include "passwords/fopenpas.h"
#include "passwords/pasedit.h"

namespace varn {

void wire_subsystems(Program& program) {
  program.subsystems.FOPENPAS = FOPENPAS;
  program.subsystems.PASEDIT = PASEDIT;
  program.subsystems.M_SET_ON = M_SET_ON;
  program.subsystems.M_SET_OFF = M_SET_OFF;
  program.context_help = help_hot_key(program);
}

}  // namespace varn
