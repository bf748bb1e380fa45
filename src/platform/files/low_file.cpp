#include "platform/files/low_file.h"

#include <fcntl.h>
#include <sys/stat.h>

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
  return adopt(std::move(*fd), paths_.host(dos_name));
}

int LowFiles::adopt(OwnedFd fd, std::filesystem::path path) {
  int handle = kFirstHandle;
  while (open_.count(handle) != 0) ++handle;
  open_[handle] = {std::move(fd), std::move(path), 0};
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
  // A directory is no file to DOS, though Linux opens one for reading.
  struct stat st;
  const int error = ::fstat(opened->get(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
  if (error != 0) {
    error_ = error;
    return -1;
  }
  return adopt(std::move(*opened), host_path);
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
      if (::fstat(file.fd.get(), &st) != 0) {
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
  size_t done = 0;
  const Status s = file_io::read_at(file.fd.get(), buffer, static_cast<size_t>(count),
                                    static_cast<uint64_t>(file.position), done, file.path);
  if (!s) error_ = s.os_error();
  file.position += static_cast<int64_t>(done);
  return static_cast<int64_t>(done);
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
  size_t done = 0;
  const Status s = file_io::write_at(file.fd.get(), bytes, static_cast<uint64_t>(file.position),
                                     file.path, &done);
  if (!s) error_ = s.os_error();
  file.position += static_cast<int64_t>(done);
  return static_cast<int64_t>(done);
}

bool LowFiles::close(int handle) {
  auto found = open_.find(handle);
  if (found == open_.end()) {
    error_ = EBADF;
    return false;
  }
  OwnedFd fd = std::move(found->second.fd);
  open_.erase(found);
  // The descriptor is gone whatever close says (Linux never retries it).
  if (const int error = fd.close(); error != 0) {
    error_ = error;
    return false;
  }
  return true;
}

void LowFiles::close_all() { open_.clear(); }

}  // namespace varn
