// PRINT_ERROR: the printer prompt, put to the user when a write to the
// printer fails. Row 0 shows
//   "Proc NAME line N  Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit..."
// and the procedure waits, without limit, for one of those letters (small
// letters act as capitals; every other key is ignored):
//   I  returns false: the pending printer output is discarded
//   R  returns true: the pending output is written again
//   F  asks "Filename - " (a 60-character field), sends printer output into
//      that file (".PRN" added when the name has no extension; created anew)
//      and returns true; a file that cannot be created is an open error,
//      which ends the program through the error screen
//   B  breaks to the recovery point (throws Break)
//   Q  switches the mouse adapter off and ends the program (throws Quit)
// After I, R and F positioned output goes to the printer and console output
// is off.
#pragma once

#include <string>

namespace varn {

class Platform;
struct Subsystems;

// PRINT_ERROR. Quit switches the mouse adapter off through subsystems.
bool ask_after_printer_failure(Platform& platform, const Subsystems& subsystems,
                               const std::string& name, int line);

}  // namespace varn
