/*
 * Fills the subsystem table with closures over the one Program, so that the main routine reaches
 * the password screens and the mouse adapter through the table alone.
 */
#include "main_menu/subsystems.h"

#include "help/context_help.h"
#include "mouse/mouse_adapter.h"
#include "passwords/password_browser.h"
#include "passwords/password_table_open.h"

namespace varn {

void wire_subsystems(Program& program) {
  Subsystems& table = program.subsystems;
  table.open_password_table = [&program](const std::string& directory) {
    return open_password_table(program.platform, directory);
  };
  // The context help, which the password browser binds to F1.
  table.run_password_browser =
      [&program, help = help_hot_key(program.platform, program.theme, program.session)](
          const std::string& directory) {
        // The help hot key is built once, during the wiring, and kept in the closure; each run of
        // the browser is handed that same one.
        run_password_browser(program.platform, program.theme, program.session, help, directory);
      };
  table.switch_mouse_on = [&program] { return switch_mouse_on(program.platform, program.mouse); };
  table.switch_mouse_off = [&program] { switch_mouse_off(program.platform, program.mouse); };
}

}  // namespace varn
