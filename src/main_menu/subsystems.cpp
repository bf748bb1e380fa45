#include "main_menu/subsystems.h"

#include "help/context_help.h"
#include "mouse/mouse_adapter.h"
#include "passwords/password_browser.h"
#include "passwords/password_table_open.h"

namespace varn {

void wire_subsystems(Program& program) {
  program.subsystems.open_password_table = open_password_table;
  program.subsystems.run_password_browser = run_password_browser;
  program.subsystems.switch_mouse_on = switch_mouse_on;
  program.subsystems.switch_mouse_off = switch_mouse_off;
  program.context_help = help_hot_key(program);
}

}  // namespace varn
