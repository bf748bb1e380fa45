// ErrorReport: what the program has to say on stderr once the terminal is
// given back: the message a break left and the line the error screen logged.
#pragma once

#include <string>

namespace varn {

struct ErrorReport {
  // What a break left for stderr when it ended the program (a run-time
  // error that no error procedure showed); empty otherwise.
  std::string break_message;
  // The line the last error screen logged (written to stderr at the end, as
  // the screen that showed it is gone then); empty when none was shown.
  std::string error_line;
};

}  // namespace varn
