// Session: who is signed in, the start-up variables and where the files
// installed with the program are, for the routines of one run.
#pragma once

#include <filesystem>
#include <string>

namespace varn {

struct Session {
  // The program's module name, declared at start-up (D_MODULE).
  std::string module_name = "VARNPAS";

  // The host directory of the files installed with the program, where the
  // manual is found when the suite has none of its own (empty: nowhere).
  std::filesystem::path installed_data;

  // The NAME of the master record that accepted the password, from the
  // prompt until the browser returns; empty when nobody is signed in.
  std::string signed_in_user;
  // The name of the last sign-in of this run (kept after the browser returns).
  std::string last_signed_in_user;
};

}  // namespace varn
