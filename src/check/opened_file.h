// OpenedFile: a file of the suite opened for reading through its
// directory's descriptor (CheckedFile::access) without following a link and
// without waiting on a FIFO or a device, so that whatever another user put
// at the name, the checker reads only a regular file of the suite. Readers
// that take a path are given path(), which reaches the very file opened.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "check/finding.h"
#include "platform/files/owned_fd.h"

namespace varn::check {

class OpenedFile {
 public:
  enum class State {
    regular,      // open: fd() reads it
    missing,      // no such file
    link,         // a symbolic link stands at the name: not followed
    not_regular,  // a directory, a FIFO, a device ...
    unreadable,   // the open failed otherwise (error())
    unreachable,  // its directory is not followed (SuiteDirectory)
  };

  static OpenedFile open(const CheckedFile& file);
  OpenedFile() = default;  // a file that is missing

  State state() const { return state_; }
  bool regular() const { return state_ == State::regular; }
  int fd() const { return fd_.get(); }
  int error() const { return error_; }
  uint64_t size() const { return size_; }
  // A path that opens this same file (through the descriptor).
  std::filesystem::path path() const;
  // What stands in the place of the file, and what stations make of it, in
  // words: "a symbolic link in the place of the table: the stations refuse
  // it" for what = "the table". Pre: !regular() and state() != missing.
  std::string refusal(std::string_view what) const;

 private:
  State state_ = State::missing;
  OwnedFd fd_;
  int error_ = 0;
  mode_t type_ = 0;
  uint64_t size_ = 0;
};

// text (a Status's message, say) with the paths that reach the file
// through descriptors put back as the file's host path.
std::string with_host_path(std::string text, const OpenedFile& opened, const CheckedFile& file);

}  // namespace varn::check
