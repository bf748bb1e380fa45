// Status: the outcome of a platform operation that can fail in an expected way.
//
// A status is ok, or names what went wrong: a missing file (not_found), bytes
// that do not follow the stored format (corruption), a lock or open refused
// because another station holds the file (busy), or a failure of the operating
// system (io_error). busy is kept apart from io_error: a held lock is a normal
// outcome that callers retry or report, never a broken disk.
// Each status carries the OS error number, the file concerned and, for an
// io_error, the operation that failed (read, write, sync, lock, create ...),
// so that a caller tells a failed write from a failed read by data, not by
// the wording of the message.
#pragma once

#include <string>
#include <utility>

namespace varn {

class Status {
 public:
  enum class Code { ok, not_found, corruption, busy, io_error, invalid };
  enum class Operation { none, open, create, read, write, sync, lock, rename, remove };

  Status() = default;
  static Status ok() { return {}; }
  static Status not_found(std::string file, int os_error = 2) {
    return Status(Code::not_found, "not found", std::move(file), os_error);
  }
  static Status corruption(std::string message, std::string file = {}) {
    return Status(Code::corruption, std::move(message), std::move(file), 0);
  }
  static Status busy(std::string file, std::string message = "held by another station") {
    return Status(Code::busy, std::move(message), std::move(file), 0);
  }
  static Status io_error(std::string file, int os_error, std::string message = {},
                         Operation operation = Operation::none) {
    Status s(Code::io_error, std::move(message), std::move(file), os_error);
    s.operation_ = operation;
    return s;
  }
  static Status invalid(std::string message) {
    return Status(Code::invalid, std::move(message), {}, 0);
  }

  bool is_ok() const { return code_ == Code::ok; }
  explicit operator bool() const { return is_ok(); }
  Code code() const { return code_; }
  bool is_busy() const { return code_ == Code::busy; }
  bool is_not_found() const { return code_ == Code::not_found; }
  bool is_corruption() const { return code_ == Code::corruption; }
  const std::string& message() const { return message_; }
  const std::string& file() const { return file_; }
  int os_error() const { return os_error_; }
  Operation operation() const { return operation_; }
  // True iff the failed operation was one that changes a file (a write,
  // sync, creation, rename or removal), as opposed to an open or a read.
  bool changes_file() const {
    return operation_ == Operation::write || operation_ == Operation::sync ||
           operation_ == Operation::create || operation_ == Operation::rename ||
           operation_ == Operation::remove;
  }
  // The same status naming file, where it names none yet.
  Status with_file(const std::string& file) const;

  // "corruption: <message> (<file>)" for logs and test failures.
  std::string to_string() const;

 private:
  Status(Code code, std::string message, std::string file, int os_error)
      : code_(code), message_(std::move(message)), file_(std::move(file)), os_error_(os_error) {}

  Code code_ = Code::ok;
  std::string message_;
  std::string file_;
  int os_error_ = 0;
  Operation operation_ = Operation::none;
};

}  // namespace varn
