// ErrorPolicy: what the program answers to each kind of run-time error, and
// ErrorReply, the answer the service that raised the error acts on.
//
//   method             the suite's procedure   the answers the services act on
//   expression_fault   EXPR_ERROR              substitute: the operator's result
//   undefined_name     UNDEF_ERROR             retry: look the name up again
//   misc_fault         MISC_ERROR              none (the service goes on)
//   open_failure       OPEN_ERROR              retry: the open again; skip: none
//   database_fault     DB_ERROR                none (the service goes on)
//   printer_failure    PRINT_ERROR             retry: write what is pending
//                                              again; skip: drop it
//
// An end answer ends the program: the dispatch throws Break with the error's
// message. Every method of this base class answers end, but a table open
// that another station refused is skipped (its routine tests the
// network-error flag): the policy of a program without error procedures.
#pragma once

#include <utility>

#include "platform/errors/runtime_error.h"

namespace varn {

enum class ErrorAnswer { retry, skip, substitute, end };

struct ErrorReply {
  static ErrorReply retry() { return {ErrorAnswer::retry, {}}; }
  static ErrorReply skip() { return {ErrorAnswer::skip, {}}; }
  static ErrorReply substitute(Value value) { return {ErrorAnswer::substitute, std::move(value)}; }
  static ErrorReply end() { return {ErrorAnswer::end, {}}; }
  // Retry when asked, else skip: a yes-or-no answer (the printer prompt's).
  static ErrorReply retry_if(bool again) { return again ? retry() : skip(); }

  // True iff the service is to try the failed operation again.
  bool retries() const { return answer == ErrorAnswer::retry; }
  // The value a substitute answer gives; nothing for any other answer.
  Value substituted() const { return answer == ErrorAnswer::substitute ? value : Value{}; }

  ErrorAnswer answer = ErrorAnswer::end;
  Value value;
};

// The error's procedure and line are filled in by the dispatch before any
// method is asked.
class ErrorPolicy {
 public:
  virtual ~ErrorPolicy() = default;

  // Operator faults (zero divide, type mismatch) and single values of the
  // wrong type.
  virtual ErrorReply expression_fault(const RuntimeError&) { return ErrorReply::end(); }
  // A variable, field or routine name that does not exist.
  virtual ErrorReply undefined_name(const RuntimeError&) { return ErrorReply::end(); }
  // Other failures outside an operator (a command given the wrong type).
  virtual ErrorReply misc_fault(const RuntimeError&) { return ErrorReply::end(); }
  // A file that cannot be opened or created.
  virtual ErrorReply open_failure(const RuntimeError& error) {
    return error.network_refusal ? ErrorReply::skip() : ErrorReply::end();
  }
  // Table-level faults and failed reads and writes of a table's files.
  virtual ErrorReply database_fault(const RuntimeError&) { return ErrorReply::end(); }
  // A failed printer write.
  virtual ErrorReply printer_failure(const RuntimeError&) { return ErrorReply::end(); }
};

}  // namespace varn
