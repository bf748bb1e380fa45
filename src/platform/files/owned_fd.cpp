/*
 * Clears fd_ before the system call, so a repeated close returns 0.
 */
#include "platform/files/owned_fd.h"

#include <unistd.h>

#include <cerrno>

namespace varn {

int OwnedFd::close() {
  if (fd_ < 0) return 0;
  const int fd = std::exchange(fd_, -1);
  return ::close(fd) == 0 ? 0 : errno;
}

}  // namespace varn
