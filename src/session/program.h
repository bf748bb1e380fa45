// Program: the state the program's routines share, and their way to the
// platform. The main routine builds one; every routine receives it.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "session/colour_variables.h"
#include "session/mouse_state.h"

namespace varn {

struct Program {
  explicit Program(Platform& p) : platform(p) {}

  Platform& platform;

  // Public variables declared at start-up.
  std::string module_name = "VARNPAS";  // D_MODULE
  ColourVariables colours;

  // The host directory of the files installed with the program, where the
  // manual is found when the suite has none of its own (empty: nowhere).
  std::filesystem::path installed_data;

  // The NAME of the master record that accepted the password, from the
  // prompt until the browser returns; empty when nobody is signed in.
  std::string signed_in_user;
  // The name of the last sign-in of this run (kept after the browser returns).
  std::string last_signed_in_user;

  // The context help, which the password browser binds to F1 (empty until
  // the help exists).
  Keyboard::HotKey context_help;

  // The mouse adapter's countdowns and driver state, kept for the whole run.
  MouseState mouse;

  // The routines of other subsystems that the main routine calls, set by
  // whoever links them (wire_subsystems() in the program, fakes in tests).
  // One left unset is not called; an unset open_password_table counts as false.
  struct Subsystems {
    std::function<bool(Program&, const std::string& directory)> open_password_table;
    std::function<void(Program&, const std::string& directory)> run_password_browser;
    std::function<bool(Program&)> switch_mouse_on;
    std::function<void(Program&)> switch_mouse_off;
  } subsystems;

  // What a break left for stderr when it ended the program (a run-time
  // error that no error procedure showed); empty otherwise.
  std::string break_message;
  // The line the last error screen logged (written to stderr at the end, as
  // the screen that showed it is gone then); empty when none was shown.
  std::string error_line;

  // Makes a colour specification (a colour variable's value) current.
  void colour(const std::string& spec) { platform.screen.set_colour(spec); }
};

}  // namespace varn
