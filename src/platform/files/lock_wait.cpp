#include "platform/files/lock_wait.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/errors/stop_request.h"

namespace varn::file_io {

namespace {

// The pause between tries grows from the first to the longest: a lock held
// for a moment is had almost at once, a long wait costs little.
constexpr std::chrono::microseconds kFirstPause{200};
constexpr std::chrono::milliseconds kLongestPause{10};

}  // namespace

int wait_for_lock(int fd, struct flock lock) {
  lock.l_pid = 0;
  std::chrono::microseconds pause = kFirstPause;
  for (;;) {
    stop_request::leave_if_raised();
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) return errno;
    std::this_thread::sleep_for(pause);
    pause = std::min<std::chrono::microseconds>(pause * 2, kLongestPause);
  }
}

}  // namespace varn::file_io
