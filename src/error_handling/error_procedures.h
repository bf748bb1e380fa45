// The program's error procedures: every run-time error of the platform
// reaches one of them by name, with the argument list of its kind (see
// platform/errors/error_dispatch.h), and the platform acts on the answer.
//
//   EXPR_ERROR   a zero divide answers silently: the first operand when the
//                model holds "%", else 0; any other fault is fatal
//   UNDEF_ERROR  fatal; the message names what failed
//   MISC_ERROR   fatal
//   OPEN_ERROR   a table open refused by another station (network-error flag
//                set, model "USE") answers false silently; any other open
//                error is fatal, the message naming the file and the OS error
//   DB_ERROR     fatal
//   PRINT_ERROR  the printer prompt (error_handling/print_error.h)
//
// Fatal means SHOW_ERR (error_handling/show_err.h) with
//   "Proc " + name + " line " + line + ", " + description [+ " " + detail]
// which never returns. Messages carry no operand values: an operand may be
// a field's value, such as a password.
#pragma once

#include <string>
#include <vector>

#include "error_handling/print_error.h"
#include "error_handling/quit.h"
#include "error_handling/show_err.h"
#include "platform/values/value.h"

namespace varn {

struct Program;

// Registers ERRORSYS and the procedures above on program.platform.errors.
// Program must outlive the registration.
void register_error_procedures(Program& program);

// Does nothing: the platform's start-up call.
void ERRORSYS(Program& program);

// Each takes the arguments as the dispatch passes them, in order.
Value EXPR_ERROR(Program& program, const std::vector<Value>& arguments);
Value UNDEF_ERROR(Program& program, const std::vector<Value>& arguments);
Value MISC_ERROR(Program& program, const std::vector<Value>& arguments);
Value OPEN_ERROR(Program& program, const std::vector<Value>& arguments);
Value DB_ERROR(Program& program, const std::vector<Value>& arguments);

}  // namespace varn
