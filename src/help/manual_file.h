// Where the manual viewer finds the module's manual: the suite's own
// (the document in the current directory of the current drive) always
// wins; without one, the copy installed with the program
// (Program::installed_data) is shown.
#pragma once

#include <optional>
#include <string>

#include "program/program.h"

namespace varn {

// Opens the manual named document ("VARNPAS.DOC") for reading only, so that
// a read-only manual is shown all the same. Nothing when neither the suite
// nor the installation has it; else the handle (-1 when the file exists
// but cannot be opened).
std::optional<int> open_manual(Program& program, const std::string& document);

}  // namespace varn
