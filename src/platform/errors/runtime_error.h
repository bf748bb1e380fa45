// RuntimeError: a failure that the platform hands to the program's error
// policy (error_policy.h), made by its named constructors; and Break.
//
// How the program unwinds. A run-time error is no exception: the dispatch
// (ErrorDispatch::raise) asks the error policy and returns its answer,
// and the service that raised it goes on as the answer says. Three
// exception types unwind every routine in progress, and only the main
// routine (main_menu/main_routine.cpp) catches them:
//   Break   (below) the error screen and the printer prompt's Break: back
//           to the recovery point of the main routine, which ends the run;
//   Hangup  (errors/stop_request.h) every wait, once SIGTERM, SIGHUP or
//           another signal asked the program to end: it ends as its
//           shutdown does;
//   Quit    (errors/quit.h) the printer prompt's Quit: the program ends at
//           once, exit status 0, the screen left as it stands.
#pragma once

#include <string>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif
#include <vector>

#include "platform/values/value.h"

namespace varn {

// Where a program statement called a platform service: its source line is the
// line reported with a run-time error raised inside that service.
#if defined(__cpp_lib_source_location)
using Where = std::source_location;
#else
// Compilers whose standard library lacks source_location (clang 14 with
// libstdc++ 12, used for the fuzz build) get the line from the builtin.
class Where {
 public:
  static constexpr Where current(unsigned line = __builtin_LINE()) noexcept {
    Where where;
    where.line_ = line;
    return where;
  }
  constexpr unsigned line() const noexcept { return line_; }

 private:
  unsigned line_ = 0;
};
#endif

enum class ErrorKind {
  operator_fault,  // an operator failed (zero divide, type mismatch): EXPR_ERROR, result substitutes
  operand_fault,   // a single value of the wrong type: EXPR_ERROR, result replaces the value
  misc,            // other failures outside an operator: MISC_ERROR, the program ends
  undefined,       // a variable, field or routine that does not exist: UNDEF_ERROR, retry looks again
  open,            // a file that cannot be opened or created: OPEN_ERROR, retry or skip
  database,        // table-level faults: DB_ERROR, the program ends
  printer,         // a failed printer write: PRINT_ERROR, retry writes again, skip drops it
};

// The description of a value of the wrong type, for operators and commands.
inline constexpr const char* kTypeMismatch = "type mismatch";

struct RuntimeError {
  // EXPR_ERROR: an operator failed (kTypeMismatch, "zero divide") on its
  // operands, first first; model as "_1 / _2".
  static RuntimeError operator_fault(std::string description, std::string model,
                                     std::vector<Value> operands);
  // MISC_ERROR: a command (model, such as "REPLACE") given a value of the
  // wrong type.
  static RuntimeError type_mismatch(std::string model);
  // UNDEF_ERROR: a variable, field or routine name that does not exist.
  static RuntimeError undefined_identifier(std::string name);
  // OPEN_ERROR: a file (its full name) that the command model could not
  // open; refused when another station holds it.
  static RuntimeError open_error(std::string model, std::string file, int os_error,
                                 bool network_refusal = false);
  // OPEN_ERROR: a file that the command model could not create.
  static RuntimeError create_error(std::string model, std::string file, int os_error);
  // DB_ERROR: a table-level fault ("lock required", "index file corrupted"),
  // naming the file (its full name) where the fault is a file's.
  static RuntimeError database_error(std::string description, std::string file = {});
  // DB_ERROR: a failed read or write of a table's file.
  static RuntimeError file_error(bool write, std::string file, int os_error);
  // PRINT_ERROR: a failed printer write.
  static RuntimeError printer_error(int os_error);

  ErrorKind kind = ErrorKind::misc;
  std::string description;      // "open error", "zero divide", "undefined identifier" ...
  std::string model;            // "_1 / _2", "_1 % _2", or a command name such as "USE"
  std::vector<Value> operands;  // operator operands, first first
  std::string file;             // open errors, failed reads and writes: the file's full name
  int os_error = 0;             // the same: the OS error code of the failed call
  std::string name;             // undefined identifier: the name that failed
  bool network_refusal = false; // open errors: refused because another station holds the file
  std::string procedure;        // filled by the dispatch: routine running, or "<startup>"
  int line = 0;                 // filled by the dispatch from Where
};

// The break (see the top of this file). message is what a run-time error
// leaves for stderr when no error screen showed it.
struct Break {
  std::string message;
};

}  // namespace varn
