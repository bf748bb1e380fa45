// Waiting for an open-file-description lock that another open holds (a
// station building a file, storing VARN.DAT, writing an index), without
// ever blocking in the kernel: the lock is tried, and tried again a moment
// later for as long as it is refused, and before each try the request to
// end the program is looked at (errors/stop_request.h), so that SIGTERM or
// SIGHUP ends even a wait on a station that hangs (a stopped process, a
// hung mount) within a few milliseconds.
#pragma once

#include <fcntl.h>

namespace varn::file_io {

// Takes lock (its type and range; l_pid is set to 0 as OFD locks need) on
// fd, waiting while a conflicting lock is held. Returns 0, or the errno of
// a failure that is no conflict (ENOLCK, EINVAL: a file system without
// locks; EBADF ...). Throws Hangup once the program is asked to end.
int wait_for_lock(int fd, struct flock lock);

}  // namespace varn::file_io
