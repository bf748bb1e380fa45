#include "platform/files/file_io.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/files/fault_plan.h"
#include "platform/files/file_system_traits.h"
#include "platform/files/lock_wait.h"

namespace varn::file_io {

namespace {

using Op = Status::Operation;

Status failure(const std::filesystem::path& path, int error, const char* message, Op op) {
  if (error == ENOENT && (op == Op::open || op == Op::rename || op == Op::remove))
    return Status::not_found(path.string(), ENOENT);
  return Status::io_error(path.string(), error, message, op);
}

// Waits until no station holds kBuildLock on the file, taking the lock for
// a moment. A file that cannot be locked (a device, a file system without
// locks) has nobody to wait for. Nearly always nobody builds: one test for
// a conflicting lock then answers, where taking and releasing the lock
// would cost two calls on every open.
void wait_while_built(int fd, int flags) {
  struct flock lock {};
  lock.l_type = (flags & O_ACCMODE) == O_WRONLY ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kBuildLock;
  lock.l_len = 1;
  struct flock probe = lock;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return;
  if (wait_for_lock(fd, lock) != 0) return;
  lock.l_type = F_UNLCK;
  (void)::fcntl(fd, F_OFD_SETLK, &lock);
}

// The errors that say a file system does not offer a call at all, as
// opposed to refusing it for this file.
bool call_missing(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}
bool links_missing(int error) { return call_missing(error) || error == EPERM; }

// A call the fault plan fails, or the real one.
template <typename Call>
int planned(FileCall kind, const std::filesystem::path& path, Call call) {
  if (int e = FaultPlan::check(kind, path.native()); e != 0) {
    errno = e;
    return -1;
  }
  return call();
}

// Makes to, which must not exist, and fills it with size bytes that
// piece(offset, until, fd) hands over, under kBuildLock: everything past
// the first 512 bytes (the header), then those, then the sync. A failure
// removes to again; EEXIST when the name is taken.
Status fill_locked(const std::filesystem::path& to, mode_t mode, uint64_t size,
                   const std::function<Status(uint64_t, uint64_t, int)>& piece) {
  constexpr uint64_t kFirst = 512;
  auto target = create_new(to, mode);
  if (!target) return failure(to, target.status().os_error(), "rename failed", Op::rename);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kBuildLock;
  lock.l_len = 1;
  (void)::fcntl(target->get(), F_OFD_SETLK, &lock);
  const uint64_t first = std::min(size, kFirst);
  Status s = first < size ? piece(first, size, target->get()) : Status::ok();
  if (s) s = piece(0, first, target->get());
  if (s) s = sync(target->get(), to);
  target->reset();  // the build lock goes with it
  if (!s) {
    (void)once_closed([&] { return file_io::remove(to); });
    return failure(to, s.os_error(), "rename failed", Op::rename);
  }
  return Status::ok();
}

// rename_new where neither a no-replace rename nor a link is offered.
Status fill_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  auto source = open(from, O_RDONLY | O_NOFOLLOW);
  if (!source) return source.status();
  struct stat st {};
  if (::fstat(source->get(), &st) != 0) return failure(from, errno, "stat failed", Op::rename);
  std::string chunk;
  const Status s = fill_locked(
      to, st.st_mode & 07777, static_cast<uint64_t>(st.st_size),
      [&](uint64_t at, uint64_t until, int target) {
        while (at < until) {
          chunk.resize(static_cast<size_t>(std::min<uint64_t>(until - at, 1 << 16)));
          size_t got = 0;
          Status r = read_at(source->get(), chunk.data(), chunk.size(), at, got, from);
          if (!r) return r;
          if (got == 0) return failure(from, EIO, "file shrank while copied", Op::rename);
          r = write_at(target, std::string_view(chunk.data(), got), at, to);
          if (!r) return r;
          at += got;
        }
        return Status::ok();
      });
  source->reset();
  if (!s) return s;
  // The file is in place whole; a copy that cannot be removed is a stale
  // temporary for the next clean-up. Not retried: the caller may still
  // hold the source open (a temporary removes itself once closed), and the
  // share refuses the removal for as long as it does.
  (void)file_io::remove(from);
  return Status::ok();
}

}  // namespace

Result<OwnedFd> open(const std::filesystem::path& path, int flags, mode_t mode) {
  if (int e = FaultPlan::check(FileCall::open, path.native()); e != 0)
    return failure(path, e, "open failed", Op::open);
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure(path, errno, "open failed", (flags & O_CREAT) ? Op::create : Op::open);
  if ((flags & (O_CREAT | O_DIRECTORY)) == 0) wait_while_built(fd, flags);
  return OwnedFd(fd);
}

Result<OwnedFd> open_at(int directory, const std::filesystem::path& name, int flags) {
  if (int e = FaultPlan::check(FileCall::open, name.native()); e != 0)
    return failure(name, e, "open failed", Op::open);
  int fd;
  do fd = ::openat(directory, name.c_str(), flags | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure(name, errno, "open failed", Op::open);
  if ((flags & O_DIRECTORY) == 0) wait_while_built(fd, flags);
  return OwnedFd(fd);
}

Result<OwnedFd> create_new(const std::filesystem::path& path, mode_t mode) {
  auto fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (!fd && fd.status().code() != Status::Code::not_found) {
    return Status::io_error(path.string(), fd.status().os_error(), "create failed", Op::create);
  }
  return fd;
}

Result<OwnedFd> create_unnamed(const std::filesystem::path& directory, mode_t mode) {
  return open(directory, O_TMPFILE | O_RDWR | O_EXCL, mode);
}

namespace {

// 0, or why the file open at fd is no regular file to read or write.
int not_a_file(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? EISDIR : !S_ISREG(st.st_mode) ? EINVAL : 0;
}

}  // namespace

Result<OwnedFd> open_for_writing(const std::filesystem::path& path, int flags) {
  // Without waiting: a pipe or a device planted under the name must not
  // hang the program before it can tell what it opened.
  auto fd = open(path, flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (!fd) return fd;
  int error = not_a_file(fd->get());
  if (error == 0 && !(flags & O_NONBLOCK) &&
      ::fcntl(fd->get(), F_SETFL, ::fcntl(fd->get(), F_GETFL) & ~O_NONBLOCK) != 0)
    error = errno;
  if (error != 0) return Status::io_error(path.string(), error, "not a file", Op::open);
  return fd;
}

Result<OwnedFd> open_for_reading(const std::filesystem::path& path) {
  // Not blocking, as open_for_writing; reads never wait on a regular file.
  auto fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!fd) return fd;
  if (const int error = not_a_file(fd->get()); error != 0)
    return Status::io_error(path.string(), error, "not a file", Op::open);
  return fd;
}

Result<OwnedFd> create_or_empty(const std::filesystem::path& path, int flags, mode_t mode) {
  for (int attempt = 0;; ++attempt) {
    auto fd = open(path, flags | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (fd) return fd;
    if (fd.status().os_error() != EEXIST) return fd;
    fd = open_for_writing(path, flags);
    // Removed again between the two calls (by another station): once more.
    if (!fd && fd.status().code() == Status::Code::not_found && attempt < 4) continue;
    if (!fd) return fd;
    if (Status s = truncate(fd->get(), 0, path); !s) return s;
    return fd;
  }
}

Status read_at(int fd, void* buffer, size_t size, uint64_t offset, size_t& got,
               const std::filesystem::path& path) {
  got = 0;
  if (int e = FaultPlan::check(FileCall::read, path.native()); e != 0)
    return failure(path, e, "read failed", Op::read);
  char* out = static_cast<char*>(buffer);
  while (got < size) {
    const ssize_t n = ::pread(fd, out + got, size - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(path, errno, "read failed", Op::read);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return Status::ok();
}

Result<std::vector<uint8_t>> read_whole(int fd, const std::filesystem::path& path, size_t limit) {
  // The block left uninitialised: only what a read fills is touched (most
  // files read whole are a few hundred bytes).
  constexpr size_t kBlock = 64 * 1024;
  const auto block = std::make_unique_for_overwrite<uint8_t[]>(kBlock);
  std::vector<uint8_t> bytes;
  while (bytes.size() < limit) {
    size_t got = 0;
    const size_t want = std::min(kBlock, limit - bytes.size());
    if (Status s = read_at(fd, block.get(), want, bytes.size(), got, path); !s) return s;
    bytes.insert(bytes.end(), block.get(), block.get() + got);
    if (got < want) break;
  }
  return bytes;
}

namespace {

// write_at, done counting the bytes written.
Status write_counted(int fd, std::string_view bytes, uint64_t offset,
                     const std::filesystem::path& path, size_t& done) {
  size_t partial = 0;
  if (int e = FaultPlan::check(FileCall::write, path.native(), &partial); e != 0) {
    // As a disk that fills up in the middle: some bytes, then the failure.
    if (partial > 0) {
      const std::string_view first = bytes.substr(0, std::min(partial, bytes.size()));
      const ssize_t n = ::pwrite(fd, first.data(), first.size(), static_cast<off_t>(offset));
      if (n > 0) done = static_cast<size_t>(n);
    }
    return failure(path, e, "write failed", Op::write);
  }
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(path, n < 0 ? errno : ENOSPC, "write failed", Op::write);
    done += static_cast<size_t>(n);
  }
  return Status::ok();
}

}  // namespace

Status write_at(int fd, std::string_view bytes, uint64_t offset, const std::filesystem::path& path,
                size_t* written) {
  size_t done = 0;
  Status s = write_counted(fd, bytes, offset, path, done);
  if (written != nullptr) *written = done;
  return s;
}

Status write_sequential(int fd, std::string_view bytes, size_t& written,
                        const std::filesystem::path& path) {
  written = 0;
  size_t partial = 0;
  if (int e = FaultPlan::check(FileCall::write, path.native(), &partial); e != 0) {
    const std::string_view first = bytes.substr(0, std::min(partial, bytes.size()));
    if (!first.empty()) {
      const ssize_t n = ::write(fd, first.data(), first.size());
      if (n > 0) written = static_cast<size_t>(n);
    }
    return failure(path, e, "write failed", Op::write);
  }
  while (written < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failure(path, n < 0 ? errno : EIO, "write failed", Op::write);
    written += static_cast<size_t>(n);
  }
  return Status::ok();
}

Status sync(int fd, const std::filesystem::path& path) {
  if (int e = FaultPlan::check(FileCall::sync, path.native()); e != 0)
    return failure(path, e, "sync failed", Op::sync);
  if (::fdatasync(fd) != 0) {
    // A file system without a data-only sync may still offer the full one.
    if (errno != EINVAL || ::fsync(fd) != 0) return failure(path, errno, "sync failed", Op::sync);
  }
  return Status::ok();
}

Status truncate(int fd, uint64_t size, const std::filesystem::path& path) {
  if (int e = FaultPlan::check(FileCall::truncate, path.native()); e != 0)
    return failure(path, e, "truncate failed", Op::write);
  int r;
  do r = ::ftruncate(fd, static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  if (r != 0) return failure(path, errno, "truncate failed", Op::write);
  return Status::ok();
}

Status rename_new(const std::filesystem::path& from, const std::filesystem::path& to) {
  return rename_new(from, to, std::nullopt);
}

Status rename_new(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::optional<dev_t> device) {
  using file_system_traits::Missing;
  auto known_missing = [&](Missing call) {
    return device && file_system_traits::lacks(*device, call);
  };
  auto learn = [&](Missing call) {
    if (device) file_system_traits::note_lacking(*device, call);
  };
  // A planned EINVAL or EPERM plays a file system without the call.
  if (!known_missing(Missing::no_replace_rename)) {
    if (planned(FileCall::rename, to, [&] {
          return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        }) == 0)
      return Status::ok();
    if (!call_missing(errno)) return failure(to, errno, "rename failed", Op::rename);
    learn(Missing::no_replace_rename);
  }
  // File systems without the no-replace rename: a hard link refuses an
  // existing name just as atomically; the old name then goes.
  if (known_missing(Missing::hard_links)) return fill_new(from, to);
  if (planned(FileCall::link, to, [&] { return ::link(from.c_str(), to.c_str()); }) != 0) {
    if (!links_missing(errno)) return failure(to, errno, "rename failed", Op::rename);
    learn(Missing::hard_links);
    return fill_new(from, to);
  }
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    ::unlink(to.c_str());
    return failure(to, error, "rename failed", Op::rename);
  }
  return Status::ok();
}

Status create_filled(const std::filesystem::path& to, std::string_view bytes, mode_t mode) {
  return fill_locked(to, mode, bytes.size(), [&](uint64_t at, uint64_t until, int target) {
    return write_at(target, bytes.substr(at, until - at), at, to);
  });
}

Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (int e = FaultPlan::check(FileCall::rename, to.native()); e != 0)
    return failure(to, e, "rename failed", Op::rename);
  if (::rename(from.c_str(), to.c_str()) != 0) return failure(to, errno, "rename failed", Op::rename);
  return Status::ok();
}

Status once_closed(const std::function<Status()>& call) {
  std::chrono::milliseconds pause{1};
  for (int attempt = 0;; ++attempt) {
    Status s = call();
    if (s || s.os_error() != EBUSY || attempt == 6) return s;
    std::this_thread::sleep_for(pause);
    pause *= 2;
  }
}

Status remove(const std::filesystem::path& path) {
  if (int e = FaultPlan::check(FileCall::remove, path.native()); e != 0)
    return failure(path, e, "remove failed", Op::remove);
  if (::unlink(path.c_str()) != 0) return failure(path, errno, "remove failed", Op::remove);
  return Status::ok();
}

}  // namespace varn::file_io
