#include "platform/files/low_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/file_io.h"

namespace varn {
namespace {

// DOS hands out the lowest free handle above the five standard ones.
constexpr int kFirstHandle = 5;

}  // namespace

LowFiles::~LowFiles() { close_all(); }

int LowFiles::create(std::string_view dos_name) {
  auto fd = file_io::create_or_empty(paths_.host(dos_name), O_RDWR);
  if (!fd) {
    error_ = fd.status().os_error();
    return -1;
  }
  return adopt(*fd);
}

int LowFiles::adopt(int fd) {
  int handle = kFirstHandle;
  while (open_.count(handle) != 0) ++handle;
  open_[handle] = {fd, 0};
  return handle;
}

int LowFiles::open(std::string_view dos_name, Access access) {
  return open_host(paths_.host(dos_name), access);
}

int LowFiles::open_host(const std::filesystem::path& host_path, Access access) {
  static constexpr int kFlags[] = {O_RDONLY, O_WRONLY, O_RDWR};
  if (access < read_only || access > read_write) {
    error_ = EINVAL;
    return -1;
  }
  // Reading may go through a link; writing never does (a link planted
  // in a shared directory would send the writes elsewhere).
  auto opened = access == read_only ? file_io::open(host_path, O_RDONLY)
                                    : file_io::open_for_writing(host_path, kFlags[access]);
  if (!opened) {
    error_ = opened.status().os_error();
    return -1;
  }
  const int fd = *opened;
  // A directory is no file to DOS, though Linux opens one for reading.
  struct stat st;
  const int error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error != 0) {
    error_ = error;
    ::close(fd);
    return -1;
  }
  return adopt(fd);
}

int64_t LowFiles::seek(int handle, int64_t offset, Origin origin) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    error_ = EBADF;
    return -1;
  }
  Open& file = found->second;
  int64_t base = 0;
  switch (origin) {
    case from_start: base = 0; break;
    case from_current: base = file.position; break;
    case from_end: {
      struct stat st;
      if (::fstat(file.fd, &st) != 0) {
        error_ = errno;
        return -1;
      }
      base = st.st_size;
      break;
    }
    default: error_ = EINVAL; return -1;
  }
  // Kept as asked, before the start too; only an overflow is refused.
  if (__builtin_add_overflow(base, offset, &file.position)) {
    error_ = EINVAL;
    file.position = base;
    return -1;
  }
  return file.position;
}

int64_t LowFiles::read(int handle, char* buffer, int64_t count) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    error_ = EBADF;
    return 0;
  }
  Open& file = found->second;
  if (count <= 0 || file.position < 0) return 0;  // before the start of the file: nothing
  int64_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(file.fd, buffer + done, static_cast<size_t>(count - done), file.position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = errno;
      break;
    }
    if (n == 0) break;  // the end of the file
    done += n;
  }
  file.position += done;
  return done;
}

int64_t LowFiles::write(int handle, std::string_view bytes) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    error_ = EBADF;
    return 0;
  }
  Open& file = found->second;
  if (file.position < 0) {
    error_ = EINVAL;
    return 0;
  }
  int64_t done = 0;
  const auto count = static_cast<int64_t>(bytes.size());
  while (done < count) {
    const ssize_t n =
        ::pwrite(file.fd, bytes.data() + done, static_cast<size_t>(count - done), file.position + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  file.position += done;
  return done;
}

bool LowFiles::close(int handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    error_ = EBADF;
    return false;
  }
  const int fd = found->second.fd;
  open_.erase(found);
  // The descriptor is gone whatever close says (Linux never retries it).
  if (::close(fd) != 0) {
    error_ = errno;
    return false;
  }
  return true;
}

void LowFiles::close_all() {
  for (const auto& [handle, file] : open_) ::close(file.fd);
  open_.clear();
}

}  // namespace varn
