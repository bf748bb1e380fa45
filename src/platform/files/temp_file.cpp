#include "platform/files/temp_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <functional>
#include <optional>
#include <thread>

#include "platform/files/file_io.h"
#include "platform/files/file_system_traits.h"

namespace varn {

namespace {

using Op = Status::Operation;

std::string random_name(std::string_view prefix, std::string_view suffix) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const size_t count = prefix.size() < 4 ? 8 - prefix.size() : 4;
  unsigned char bytes[8] = {};
  size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  std::string name(prefix);
  for (size_t i = 0; i < count; ++i) name += kAlphabet[bytes[i] % 36];
  name += suffix;
  return name;
}

bool lock_live_byte(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = TempFile::kLiveLock;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

Result<TempFile> TempFile::create(const std::filesystem::path& directory, std::string_view prefix,
                                  std::string_view suffix) {
  for (int attempt = 0;; ++attempt) {
    const std::filesystem::path path = directory / random_name(prefix, suffix);
    auto fd = file_io::create_new(path);
    if (fd) {
      // Without the lock the file would look stale to others once it is
      // old enough; a file system without locks still gets its file.
      lock_live_byte(fd->get());
      return TempFile(fd->release(), path);
    }
    if (fd.status().os_error() != EEXIST || attempt == 16) return fd.status();
  }
}

TempFile::TempFile(TempFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {
  other.path_.clear();
}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

TempFile::~TempFile() { discard(); }

void TempFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  if (!path_.empty()) (void)file_io::once_closed([&] { return file_io::remove(path_); });
  fd_ = -1;
  path_.clear();
}

Status TempFile::write_at(std::string_view bytes, uint64_t offset) {
  return file_io::write_at(fd_, bytes, offset, path_);
}

Status TempFile::install_new(const std::filesystem::path& target) {
  return put_in_place(target, TargetOpen::no, [&](std::optional<dev_t> device) {
    return file_io::rename_new(path_, target, device);
  });
}

Status TempFile::put_new(const std::filesystem::path& target, std::string_view bytes,
                         std::string_view prefix) {
  using file_system_traits::Missing;
  struct stat directory {};
  const std::filesystem::path parent = target.parent_path().empty() ? "." : target.parent_path();
  // Where a temporary could only be copied to its name, the file is made
  // under its name at once, the same way (file_io::create_filled).
  if (::stat(parent.c_str(), &directory) == 0 &&
      file_system_traits::lacks(directory.st_dev, Missing::no_replace_rename) &&
      file_system_traits::lacks(directory.st_dev, Missing::hard_links))
    return file_io::create_filled(target, bytes);
  auto temp = create(parent, prefix, ".$$T");
  if (!temp) return temp.status();
  if (Status s = temp->write_at(bytes, 0); !s) return s;
  return temp->install_new(target);
}

// Renamed while still open, so that the live lock holds until the file has
// its name. A share that refuses to rename an open file (EBUSY) gets it
// closed first, its mtime made fresh just before so that it cannot pass for
// stale meanwhile; once a file system was seen to refuse, the rename is not
// tried while the file is open there. Where the share has no rename that
// refuses an existing name, rename_new copies the file to its name and
// cannot remove the open temporary: it goes once closed (the same file, by
// its device and inode).
Status TempFile::put_in_place(const std::filesystem::path& target, TargetOpen target_open,
                              const std::function<Status(std::optional<dev_t>)>& rename) {
  using file_system_traits::Missing;
  struct stat mine {};
  if (fd_ >= 0) {  // not yet closed by an earlier try
    Status s = file_io::sync(fd_, path_);
    if (!s) return s;
    (void)::futimens(fd_, nullptr);
    if (::fstat(fd_, &mine) != 0) mine = {};
  }
  const bool device_known = mine.st_ino != 0;
  const bool refuses_open =
      device_known && file_system_traits::lacks(mine.st_dev, Missing::renaming_open_files);
  // The caller's own open of the target makes every rename fail there.
  if (refuses_open && target_open == TargetOpen::by_caller)
    return Status::io_error(target.string(), EBUSY, "rename failed", Status::Operation::rename);
  const std::optional<dev_t> device =
      device_known ? std::optional<dev_t>(mine.st_dev) : std::nullopt;
  auto rename_once = [&] { return rename(device); };
  if (refuses_open) close_file();
  Status s = refuses_open ? file_io::once_closed(rename_once) : rename_once();
  if (!s && s.os_error() == EBUSY && fd_ >= 0) {
    if (device_known) file_system_traits::note_lacking(mine.st_dev, Missing::renaming_open_files);
    if (target_open == TargetOpen::by_caller) return s;
    close_file();
    s = file_io::once_closed(rename_once);
  }
  close_file();
  if (!s) return s;
  struct stat left {};
  if (device_known && ::lstat(path_.c_str(), &left) == 0 && left.st_dev == mine.st_dev &&
      left.st_ino == mine.st_ino && path_ != target)
    (void)file_io::once_closed([&] { return file_io::remove(path_); });
  path_.clear();
  return Status::ok();
}

void TempFile::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status TempFile::replace(const std::filesystem::path& target, TargetOpen target_open) {
  struct stat old {};
  if (::lstat(target.c_str(), &old) == 0) {
    if (S_ISLNK(old.st_mode))
      return Status::io_error(target.string(), ELOOP, "is a symbolic link", Op::rename);
    if (!S_ISREG(old.st_mode))
      return Status::io_error(target.string(), EISDIR, "not a file", Op::rename);
    struct stat mine {};
    if (::fstat(fd_, &mine) != 0) return Status::io_error(path_.string(), errno, "stat failed", Op::write);
    if ((mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) &&
        ::fchown(fd_, old.st_uid, old.st_gid) != 0)
      return Status::io_error(target.string(), EPERM, "owner or group would change", Op::rename);
    // Only a mode that differs is set: on a share the call is a round trip
    // to the server even where it changes nothing.
    if ((mine.st_mode & 07777) != (old.st_mode & 07777) && ::fchmod(fd_, old.st_mode & 07777) != 0)
      return Status::io_error(target.string(), errno, "mode would change", Op::rename);
  } else if (errno != ENOENT) {
    return Status::io_error(target.string(), errno, "stat failed", Op::rename);
  }
  return put_in_place(target, target_open,
                      [&](std::optional<dev_t>) { return file_io::rename_over(path_, target); });
}

std::filesystem::path TempFile::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  return std::exchange(path_, {});
}

bool TempFile::is_stale(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
               std::time(nullptr) - st.st_mtime >= kStaleAge.count();
  if (stale) {
    // Any lock of anyone on any byte: the creator, or the station that went
    // on with the file by name, is still at work.
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = 0;
    probe.l_len = 0;
    stale = ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK;
  }
  ::close(fd);
  return stale;
}

}  // namespace varn
