// RuntimeError: a failure that the platform hands to the program's error
// procedures by name, and Break, the one exception type, which unwinds every
// routine in progress to the recovery point of the main routine.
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
  undefined,       // a variable, field or routine that does not exist: UNDEF_ERROR
  open,            // a file that cannot be opened or created: OPEN_ERROR, true retries
  database,        // table-level faults: DB_ERROR, the program ends
  printer,         // a failed printer write: PRINT_ERROR, true writes again
};

struct RuntimeError {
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

// The break: thrown by the error screen and the printer prompt, caught only
// at the recovery point of the main routine. message is what a run-time error
// leaves for stderr when no error screen showed it.
struct Break {
  std::string message;
};

}  // namespace varn
