// OwnedFd: an open file descriptor that is closed when its owner goes.
//
// The file seam (file_io.h) hands out every descriptor it opens as an
// OwnedFd; whoever keeps the file open keeps the OwnedFd (moving it hands
// the file over), so no path out of a function leaves a descriptor open and
// none is closed twice. Closing a file drops the open-file-description locks
// taken through it (a TempFile's live lock, a table's open lock).
#pragma once

#include <utility>

namespace varn {

class OwnedFd {
 public:
  OwnedFd() = default;
  // Takes over fd (closed when this goes); -1 for none.
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(OwnedFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  OwnedFd& operator=(OwnedFd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }

  // The descriptor, still owned here; -1 when none is open.
  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }

  // Closes the file now. Returns 0, or the errno close gave (the descriptor
  // is gone either way: Linux never leaves it open after a failed close).
  int close();
  // Closes the file, if one is open, ignoring what close says.
  void reset() { (void)close(); }
  // Gives up ownership: the caller closes the descriptor returned.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
};

}  // namespace varn
