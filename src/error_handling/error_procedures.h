// The program's error procedures: the program's error policy, through
// which every run-time error of the platform reaches the procedure for its
// kind (see platform/errors/error_policy.h), and the platform acts on the
// answer.
//
//   EXPR_ERROR   a zero divide answers silently with a substitute: the first
//                operand when the model holds "%", else 0; any other fault is
//                fatal
//   UNDEF_ERROR  fatal; the message names what failed
//   MISC_ERROR   fatal
//   OPEN_ERROR   a table open refused by another station (network-error flag
//                set, model "USE") is skipped silently; any other open
//                error is fatal, the message naming the file and the OS error
//   DB_ERROR     fatal
//   PRINT_ERROR  the printer prompt (error_handling/printer_failure_prompt.h)
//
// Fatal means SHOW_ERR (error_handling/fatal_error_screen.h) with
//   "Proc " + name + " line " + line + ", " + description [+ " " + detail]
// which never returns. Messages carry no operand values: an operand may be
// a field's value, such as a password.
#pragma once

#include "error_handling/fatal_error_screen.h"
#include "error_handling/printer_failure_prompt.h"
#include "error_handling/quit.h"
#include "platform/errors/error_policy.h"

namespace varn {

class Platform;
class Theme;
struct ErrorReport;
struct Subsystems;

// Makes the procedures above the error policy of platform.errors, after the
// start-up call ERRORSYS. The error screen draws in the theme's colours and
// keeps the line it logged in report; the printer prompt's Quit switches
// the mouse adapter off through subsystems. All four must outlive the
// policy.
void register_error_procedures(Platform& platform, const Theme& theme, ErrorReport& report,
                               const Subsystems& subsystems);

}  // namespace varn
