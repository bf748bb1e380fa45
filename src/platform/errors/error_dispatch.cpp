/*
 * Turns a raised error into the policy's answer or a Break. raise completes the error, ask picks
 * the policy method by kind, and an end answer is thrown with the text from message. handling_ is
 * set while the policy answers, which is how a nested error is recognized.
 */
#include "platform/errors/error_dispatch.h"

#include <cstring>

namespace varn {

std::string ErrorDispatch::file_and_cause(const RuntimeError& e) {
  if (e.os_error == 0) return e.file;
  return e.file + ": " + std::strerror(e.os_error);
}

std::string ErrorDispatch::message(const RuntimeError& e) {
  std::string text = "Proc " + e.procedure + " line " + std::to_string(e.line) + ", " + e.description;
  if (e.kind == ErrorKind::undefined) text += " " + e.name;
  if (e.kind == ErrorKind::open) {
    // Code 2 on A.DBF gives "open error A.DBF (2): " and the system's text; code 0 gives just
    // "(0)".
    text += " " + e.file + " (" + std::to_string(e.os_error) + ")";
    if (e.os_error != 0) text += std::string(": ") + std::strerror(e.os_error);
  }
  if (e.kind == ErrorKind::database && !e.file.empty()) text += " " + file_and_cause(e);
  return text;
}

ErrorReply ErrorDispatch::ask(const RuntimeError& error) {
  switch (error.kind) {
    case ErrorKind::operator_fault:
    case ErrorKind::operand_fault: return policy_->expression_fault(error);
    case ErrorKind::misc: return policy_->misc_fault(error);
    case ErrorKind::undefined: return policy_->undefined_name(error);
    case ErrorKind::open: return policy_->open_failure(error);
    case ErrorKind::database: return policy_->database_fault(error);
    case ErrorKind::printer: return policy_->printer_failure(error);
  }
  return ErrorReply::end();
}

ErrorReply ErrorDispatch::raise(RuntimeError error, Where where) {
  error.procedure = routines_.current();
  error.line = static_cast<int>(where.line());
  // Stored before the nesting test, so an open error that ends in "multiple errors" is recorded
  // too.
  if (error.kind == ErrorKind::open) last_os_error_ = error.os_error;
  if (handling_) throw Break{"multiple errors: " + message(error)};
  ErrorReply reply;
  {
    // The destructor clears the flag even when the policy throws; left set, it would turn the next
    // error into "multiple errors".
    struct Guard {
      bool& flag;
      explicit Guard(bool& f) : flag(f) { flag = true; }
      ~Guard() { flag = false; }
    } guard(handling_);
    reply = ask(error);
  }
  if (reply.answer == ErrorAnswer::end) throw Break{message(error)};
  return reply;
}

}  // namespace varn
