// Subsystems: the routines of other subsystems that a subsystem calls, set
// by whoever links them (wire_subsystems() in the program, stand-ins in
// tests). Every call from one subsystem into another that sits beside it,
// not below it, goes through this table. One left unset is not called; an
// unset open_password_table counts as false.
#pragma once

#include <functional>
#include <string>

namespace varn {

struct Subsystems {
  // The password screens: FOPENPAS, then PASEDIT on the module's directory.
  std::function<bool(const std::string& directory)> open_password_table;
  std::function<void(const std::string& directory)> run_password_browser;
  // The mouse adapter: M_SET_ON, M_SET_OFF.
  std::function<bool()> switch_mouse_on;
  std::function<void()> switch_mouse_off;

  // The calls as the subsystems make them: an unset one does nothing.
  bool mouse_on() const { return switch_mouse_on && switch_mouse_on(); }
  void mouse_off() const {
    if (switch_mouse_off) switch_mouse_off();
  }
};

}  // namespace varn
