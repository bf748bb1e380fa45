/*
 * Builds the error records that ErrorDispatch::raise takes. The kind set here decides which policy
 * method is asked and which details the message shows. Fields a constructor doesn't set keep their
 * defaults, and procedure and line wait for raise.
 */
#include "platform/errors/runtime_error.h"

#include <utility>

namespace varn {

RuntimeError RuntimeError::operator_fault(std::string description, std::string model,
                                          std::vector<Value> operands) {
  RuntimeError e;
  e.kind = ErrorKind::operator_fault;
  e.description = std::move(description);
  e.model = std::move(model);
  e.operands = std::move(operands);
  return e;
}

RuntimeError RuntimeError::type_mismatch(std::string model) {
  RuntimeError e;
  // Kind misc sends this to misc_fault, not expression_fault, and operands stay empty.
  e.kind = ErrorKind::misc;
  e.description = kTypeMismatch;
  e.model = std::move(model);
  return e;
}

RuntimeError RuntimeError::undefined_identifier(std::string name) {
  RuntimeError e;
  e.kind = ErrorKind::undefined;
  e.description = "undefined identifier";
  e.name = std::move(name);
  return e;
}

RuntimeError RuntimeError::open_error(std::string model, std::string file, int os_error,
                                      bool network_refusal) {
  RuntimeError e;
  e.kind = ErrorKind::open;
  e.description = "open error";
  e.model = std::move(model);
  e.file = std::move(file);
  e.os_error = os_error;
  e.network_refusal = network_refusal;
  return e;
}

RuntimeError RuntimeError::create_error(std::string model, std::string file, int os_error) {
  // Keeps kind open, so open_failure answers this too; network_refusal stays false, so the base
  // policy ends the program instead of skipping.
  RuntimeError e = open_error(std::move(model), std::move(file), os_error);
  e.description = "create error";
  return e;
}

// os_error stays 0, which makes file_and_cause return the file name alone.
RuntimeError RuntimeError::database_error(std::string description, std::string file) {
  RuntimeError e;
  e.kind = ErrorKind::database;
  e.description = std::move(description);
  e.file = std::move(file);
  return e;
}

RuntimeError RuntimeError::file_error(bool write, std::string file, int os_error) {
  // A failed write becomes "write error", then the file and the system's text for os_error.
  RuntimeError e = database_error(write ? "write error" : "read error");
  e.file = std::move(file);
  e.os_error = os_error;
  return e;
}

RuntimeError RuntimeError::printer_error(int os_error) {
  RuntimeError e;
  e.kind = ErrorKind::printer;
  e.description = "printer error";
  // message adds no detail for this kind, so the code reaches only the policy.
  e.os_error = os_error;
  return e;
}

}  // namespace varn
