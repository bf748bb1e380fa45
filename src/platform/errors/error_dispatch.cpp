#include "platform/errors/error_dispatch.h"

#include <cstring>

namespace varn {

void ErrorDispatch::register_procedure(const std::string& name, Procedure procedure) {
  procedures_[name] = std::move(procedure);
}

const char* ErrorDispatch::procedure_for(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::operator_fault:
    case ErrorKind::operand_fault: return "EXPR_ERROR";
    case ErrorKind::misc: return "MISC_ERROR";
    case ErrorKind::undefined: return "UNDEF_ERROR";
    case ErrorKind::open: return "OPEN_ERROR";
    case ErrorKind::database: return "DB_ERROR";
    case ErrorKind::printer: return "PRINT_ERROR";
  }
  return "MISC_ERROR";
}

std::string ErrorDispatch::file_and_cause(const RuntimeError& e) {
  if (e.os_error == 0) return e.file;
  return e.file + ": " + std::strerror(e.os_error);
}

std::string ErrorDispatch::message(const RuntimeError& e) {
  std::string text = "Proc " + e.procedure + " line " + std::to_string(e.line) + ", " + e.description;
  if (e.kind == ErrorKind::undefined) text += " " + e.name;
  if (e.kind == ErrorKind::open) {
    text += " " + e.file + " (" + std::to_string(e.os_error) + ")";
    if (e.os_error != 0) text += std::string(": ") + std::strerror(e.os_error);
  }
  if (e.kind == ErrorKind::database && !e.file.empty()) text += " " + file_and_cause(e);
  return text;
}

Value ErrorDispatch::raise(RuntimeError error, Where where) {
  error.procedure = routines_.current();
  error.line = static_cast<int>(where.line());
  if (error.kind == ErrorKind::open) last_os_error_ = error.os_error;
  if (handling_) throw Break{"multiple errors: " + message(error)};
  auto found = procedures_.find(procedure_for(error.kind));
  if (found == procedures_.end()) {
    // Without error procedures a refused open is handed back (skipped) and
    // every other error ends the program.
    if (error.kind == ErrorKind::open && error.network_refusal) return false;
    throw Break{message(error)};
  }

  std::vector<Value> args{error.procedure, static_cast<double>(error.line)};
  switch (error.kind) {
    case ErrorKind::operator_fault:
    case ErrorKind::operand_fault:
      args.insert(args.end(), {error.description, error.model});
      args.insert(args.end(), error.operands.begin(), error.operands.end());
      break;
    case ErrorKind::misc: args.insert(args.end(), {error.description, error.model}); break;
    case ErrorKind::undefined: args.insert(args.end(), {error.description, std::string("_1"), error.name}); break;
    case ErrorKind::open: args.insert(args.end(), {error.description, error.model, error.file}); break;
    case ErrorKind::database:
      args.insert(args.end(), {error.description, error.file.empty() ? std::string() : file_and_cause(error)});
      break;
    case ErrorKind::printer: break;
  }
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(handling_);
  return found->second(args);
}

}  // namespace varn
