// ErrorDispatch: hands each run-time error to the program's error policy
// (platform/errors/error_policy.h), the method for its kind, and gives back
// what the policy answered. The platform service that raised the error acts
// on the answer (substitute value, retry, skip); an end answer ends the
// program here.
//
//   kind            method             what the error carries
//   operator_fault  expression_fault   description, model, operands
//   operand_fault   expression_fault   description, model, the value
//   misc            misc_fault         description, model
//   undefined       undefined_name     description, the name that failed
//   open            open_failure       description, model, the file's full name
//   database        database_fault     description, the file where the fault
//                                      is a file's, and for a failed read or
//                                      write the OS error (file_and_cause:
//                                      "\VARNPOS\PASSWORD.DBF: No space left
//                                      on device")
//   printer         printer_failure    the OS error of the failed write
//
// Without a policy of the program's, the base ErrorPolicy answers: the error
// ends the program (raise throws Break carrying the error's message, which
// the main routine prints on stderr once the terminal is restored), but a
// refused open is skipped. An error raised while the policy is answering
// ("multiple errors") also ends the program that way, unless the policy
// opened a Reentry for the service that failed.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/errors/error_policy.h"
#include "platform/errors/routine_stack.h"
#include "platform/errors/runtime_error.h"

namespace varn {

class ErrorDispatch {
 public:
  explicit ErrorDispatch(RoutineStack& routines)
      : routines_(routines), policy_(std::make_unique<ErrorPolicy>()) {}

  // From now on errors go to policy. Returns the policy it replaces.
  std::unique_ptr<ErrorPolicy> set_policy(std::unique_ptr<ErrorPolicy> policy) {
    std::swap(policy_, policy);
    return policy;
  }

  // Fills procedure and line, remembers the OS error code, asks the policy.
  // Returns what it answered, never end: an end answer throws Break, as may
  // the policy itself.
  ErrorReply raise(RuntimeError error, Where where = Where::current());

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

  // While a Reentry lives, an error raised while the policy answers goes to
  // the policy as any other error does, instead of ending the program as
  // "multiple errors". For an answer that itself calls a
  // service which can fail: the printer prompt sends printer output to the
  // file the user names, and a file that cannot be created is an open error.
  // Pre: the Reentry lives inside the policy's answer and ends before it.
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
  // The policy's answer for the error's kind.
  ErrorReply ask(const RuntimeError& error);

  RoutineStack& routines_;
  std::unique_ptr<ErrorPolicy> policy_;
  int last_os_error_ = 0;
  bool handling_ = false;
};

}  // namespace varn
