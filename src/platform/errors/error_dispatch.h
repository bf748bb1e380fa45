// ErrorDispatch: hands each run-time error to the program's procedure for its
// kind, by name, with that procedure's argument list, and gives back what the
// procedure answered. The platform service that raised the error acts on the
// answer (substitute value, retry, skip, end).
//
//   kind            procedure    arguments
//   operator_fault  EXPR_ERROR   name, line, description, model, operands...
//   operand_fault   EXPR_ERROR   name, line, description, model, the value
//   misc            MISC_ERROR   name, line, description, model
//   undefined       UNDEF_ERROR  name, line, description, "_1", the name that failed
//   open            OPEN_ERROR   name, line, description, model, the file's full name
//   database        DB_ERROR     name, line, description, "" -- or, for a failed
//                                read or write of a file, the file and what
//                                the system said ("\VARNPOS\PASSWORD.DBF: No
//                                space left on device")
//   printer         PRINT_ERROR  name, line
//
// Without a registered procedure the error ends the program: raise throws
// Break carrying the error's message, which the main routine prints on stderr
// once the terminal is restored. An error raised while a procedure is running
// ("multiple errors") also ends the program that way, unless the procedure
// opened a Reentry for the service that failed.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/errors/routine_stack.h"
#include "platform/errors/runtime_error.h"

namespace varn {

class ErrorDispatch {
 public:
  using Procedure = std::function<Value(const std::vector<Value>& arguments)>;

  explicit ErrorDispatch(RoutineStack& routines) : routines_(routines) {}

  void register_procedure(const std::string& name, Procedure procedure);
  // The procedure a kind of error goes to ("EXPR_ERROR" ...).
  static const char* procedure_for(ErrorKind kind);

  // Fills procedure and line, remembers the OS error code, calls the procedure.
  // Returns what it answered; may throw Break.
  Value raise(RuntimeError error, Where where = Where::current());

  // The OS error code of the last failed operating-system call reported in an
  // error (DOSERROR()).
  int last_os_error() const { return last_os_error_; }
  void set_last_os_error(int code) { last_os_error_ = code; }

  // "Proc NAME line N, description[ detail][ (code)]", as the error screen
  // shows an error of this kind.
  static std::string message(const RuntimeError& error);
  // A database error's file and the system's text for its os_error (the
  // file alone where there is none: a damaged file).
  static std::string file_and_cause(const RuntimeError& error);

  // While a Reentry lives, an error raised inside the running procedure goes
  // to its own procedure as any other error does, instead of ending the
  // program as "multiple errors". For a procedure that itself calls a
  // service which can fail: the printer prompt sends printer output to the
  // file the user names, and a file that cannot be created is an open error.
  // Pre: the Reentry lives inside the procedure's call and ends before it.
  class Reentry {
   public:
    explicit Reentry(ErrorDispatch& errors) : errors_(errors), was_handling_(errors.handling_) {
      errors_.handling_ = false;
    }
    ~Reentry() { errors_.handling_ = was_handling_; }
    Reentry(const Reentry&) = delete;
    Reentry& operator=(const Reentry&) = delete;

   private:
    ErrorDispatch& errors_;
    bool was_handling_;
  };

 private:
  RoutineStack& routines_;
  std::map<std::string, Procedure> procedures_;
  int last_os_error_ = 0;
  bool handling_ = false;
};

// True when an answer counts as true (a logical true).
inline bool answered_true(const Value& v) { return is_logical(v) && std::get<bool>(v); }

}  // namespace varn
