/*
 * Formats a Status as one line of text and attaches a file name to a failure that lacks one.
 */
#include "platform/errors/status.h"

namespace varn {

std::string Status::to_string() const {
  // Indexed by code_, so the order must match Status::Code.
  static constexpr const char* kNames[] = {"ok", "not found", "corruption", "busy", "io error",
                                           "invalid"};
  std::string text = kNames[static_cast<int>(code_)];
  if (!message_.empty() && code_ != Code::ok) text += ": " + message_;
  if (!file_.empty()) text += " (" + file_ + ")";
  if (os_error_ != 0) text += " [errno " + std::to_string(os_error_) + "]";
  return text;
}

Status Status::with_file(const std::string& file) const {
  // The first file named wins.
  if (is_ok() || !file_.empty()) return *this;
  Status s = *this;
  s.file_ = file;
  return s;
}

}  // namespace varn
