/*
 * Repeats pwrite from the first unwritten byte until none remain; empty input succeeds without a
 * system call.
 */
#include "platform/db/file_io.h"

#include <errno.h>
#include <unistd.h>

namespace varn::db {

Status pwrite_all(int fd, std::string_view bytes, uint64_t offset, const std::filesystem::path& file) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes written before a failure stay in the file; nothing is rolled back here.
    if (n <= 0) return Status::io_error(file.string(), n < 0 ? errno : ENOSPC, "write failed");
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

}  // namespace varn::db
