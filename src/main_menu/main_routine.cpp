#include "main_menu/main_routine.h"

#include <optional>

#include "error_handling/quit.h"
#include "main_menu/install_dialogue.h"
#include "main_menu/module_table.h"
#include "platform/errors/routine_stack.h"
#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"
#include "screen_layout/colour_setup.h"
#include "screen_layout/logo.h"
#include "screen_layout/menu_screen.h"
#include "widgets/option_box.h"

namespace varn {

namespace {

constexpr std::string_view kPasswordTable = "VARNPAS.CFG";

// The name of module k's password table, when its directory is text.
// VARN.DAT may have given the directory setting another type: joining it to
// the table's name is then a type mismatch for the error procedures, and
// the menu comes back if they let the program go on.
std::optional<std::string> password_table_of(ErrorDispatch& errors, const Value& directory) {
  if (is_text(directory)) return std::get<std::string>(directory) + std::string(kPasswordTable);
  errors.raise(RuntimeError::operator_fault(kTypeMismatch, "_1 + _2",
                                            {directory, std::string(kPasswordTable)}));
  return std::nullopt;
}

class MainRoutine {
 public:
  explicit MainRoutine(Program& program) : program_(program), p_(program.platform) {}

  void run() {
    Routine routine(p_.routines, "VARNPAS");
    FIRSTSCRN_ = p_.screen.save_all();
    p_.status_indicators = false;
    try {
      start_up();
      module_menu();
      shutdown();
    } catch (const Break& b) {
      // The recovery point: the screen stays as the break left it.
      program_.error_report.break_message = b.message;
      program_.subsystems.mouse_off();
    } catch (const Hangup&) {
      try {
        shutdown();
      } catch (const Break& b) {
        program_.error_report.break_message = b.message;
        program_.subsystems.mouse_off();
      }
    } catch (const Quit&) {
      // The printer prompt has switched the mouse adapter off already.
    }
  }

 private:
  void start_up() {
    p_.screen.set_cursor_visible(false);
    // Temporaries that stations killed at work left in the drive's root and
    // the current directory (the structure table's place).
    p_.leftovers.sweep_once(p_.paths.drive_root());
    p_.leftovers.sweep_once(p_.paths.host("."));
    declare_shared_variables(program_.session, program_.theme);
    load_colours(p_, program_.theme);
    play_logo(p_);
    p_.tables.set_exclusive(false);
    draw_menu_screen(p_, program_.theme);
    program_.theme.colour(program_.theme.colours.WHITE);
    modules_.build_and_load(p_);
    module_ = 1;
  }

  void module_menu() {
    for (;;) {
      program_.subsystems.mouse_on();
      program_.theme.colour(program_.theme.colours.WHITE);
      module_ = achoice(p_.screen, p_.keyboard,
                        OptionBox{{3, 2, 17, 36}, modules_.titles(), {}, module_, 0});
      const Screen::Saved menu_screen = p_.screen.save_all();
      if (module_ == 0 || p_.keyboard.last_key() == key::kEscape) return;
      // Another station may have installed the module elsewhere since.
      modules_.reload_directory(p_, module_);

      std::optional<std::string> table = password_table_of(p_.errors, modules_.directory(module_));
      if (!table) {
        p_.screen.set_cursor_visible(false);
        p_.screen.restore(menu_screen);
        continue;
      }
      std::string module_directory;
      if (!p_.paths.exists(*table)) {
        std::optional<std::string> installed =
            install_dialogue(p_, program_.theme, modules_, module_, menu_screen);
        if (!installed) continue;
        module_directory = *installed;
      } else {
        module_directory = ascii_upper(std::get<std::string>(modules_.directory(module_)));
      }

      const Subsystems& subsystems = program_.subsystems;
      if (subsystems.open_password_table && subsystems.open_password_table(module_directory)) {
        if (subsystems.run_password_browser) subsystems.run_password_browser(module_directory);
      }
      p_.screen.set_cursor_visible(false);
      p_.screen.restore(menu_screen);
    }
  }

  void shutdown() {
    Screen& s = p_.screen;
    s.restore(FIRSTSCRN_);
    p_.tables.close_all();
    s.set_cursor_visible(true);
    program_.theme.colour(program_.theme.colours.WHITE);
    s.move_cursor(24, 0);
    s.console_out("\r\n");
    program_.subsystems.mouse_off();
  }

  Program& program_;
  Platform& p_;
  Screen::Saved FIRSTSCRN_;
  ModuleTable modules_;
  int module_ = 1;
};

}  // namespace

void declare_shared_variables(Session& session, Theme& theme) {
  session.module_name = "VARNPAS";
  theme.colours = ColourVariables{};
}

void run_program(Program& program) { MainRoutine(program).run(); }

}  // namespace varn
