#include "platform/files/shared_variable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/files/file_io.h"
#include "platform/files/file_system_traits.h"
#include "platform/files/lock_wait.h"
#include "platform/files/temp_file.h"
#include "platform/files/variable_file.h"

namespace varn::shared_variable_file {

namespace {

namespace fs = std::filesystem;
using Op = Status::Operation;

Status link_refused(const fs::path& name, const char* why) {
  return Status::io_error(name.string(), ELOOP, why, Op::open);
}

bool inside(const fs::path& file, const fs::path& root) {
  auto r = root.begin(), f = file.begin();
  for (; r != root.end(); ++r, ++f) {
    if (f == file.end() || *f != *r) return false;
  }
  return f != file.end();
}

// An open of the file holding the lock asked for; closed (and so unlocked)
// when it goes.
class LockedOpen {
 public:
  LockedOpen(OwnedFd fd, fs::path path, dev_t device)
      : fd_(std::move(fd)), path_(std::move(path)), device_(device) {}
  int fd() const { return fd_.get(); }
  const fs::path& path() const { return path_; }
  // The file system the file is on.
  dev_t device() const { return device_; }

 private:
  OwnedFd fd_;
  fs::path path_;
  dev_t device_;
};

// Takes the lock, waiting for it. A file system without locks still has its
// file read and written (one station at a time is then the users' affair).
Status take_lock(int fd, bool exclusive, const fs::path& path) {
  struct flock lock {};
  lock.l_type = exclusive ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kLock;
  lock.l_len = 1;
  const int error = file_io::wait_for_lock(fd, lock);
  if (error == 0 || error == ENOLCK || error == EINVAL || error == EOPNOTSUPP) return Status::ok();
  return Status::io_error(path.string(), error, "lock failed", Op::lock);
}

// Opens file (a resolved name) and locks it; opens again when, once the
// lock is held, the name has been given to another file meanwhile.
Result<LockedOpen> open_locked(const fs::path& file, bool exclusive) {
  for (;;) {
    // Not blocking: a FIFO or a device in the file's place must not hang
    // the start; it is refused as DOS refuses to read a device as a file.
    auto fd = file_io::open(file, (exclusive ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK);
    if (!fd) {
      if (fd.status().os_error() == ELOOP) return link_refused(file, "is a symbolic link");
      return fd.status();
    }
    struct stat st {};
    const bool stated = ::fstat(fd->get(), &st) == 0;
    LockedOpen open(std::move(*fd), file, st.st_dev);
    if (!stated || !S_ISREG(st.st_mode))
      return Status::io_error(file.string(), S_ISDIR(st.st_mode) ? EISDIR : EACCES, "not a file",
                              Op::open);
    // Read only for everyone, as the DOS attribute is, whoever asks.
    if (exclusive && (st.st_mode & 0222) == 0)
      return Status::io_error(file.string(), EACCES, "read only", Op::open);
    if (Status s = take_lock(open.fd(), exclusive, file); !s) return s;
    struct stat now {};
    if (::lstat(file.c_str(), &now) != 0) {
      if (errno == ENOENT) continue;  // removed meanwhile
      return Status::io_error(file.string(), errno, "stat failed", Op::open);
    }
    if (now.st_dev == st.st_dev && now.st_ino == st.st_ino) return open;
    // Replaced while this station waited: lock the file the name names now.
  }
}

Result<std::vector<uint8_t>> read_whole(const LockedOpen& open) {
  return file_io::read_whole(open.fd(), open.path(), kMaxBytes);
}

std::string_view view(const std::vector<uint8_t>& bytes, size_t from, size_t to) {
  return {reinterpret_cast<const char*>(bytes.data()) + from, to - from};
}

// Writes target over the file from entry start e on (everything before e
// is the same on the disk already), the entry's type byte last.
Status write_from_entry(const LockedOpen& f, const std::vector<uint8_t>& target, size_t e) {
  const int fd = f.fd();
  const fs::path& path = f.path();
  const std::string unreadable(1, static_cast<char>(kUnreadableType));
  const size_t type_at = e + kEntryTypeOffset;
  if (e + kEntryHeaderSize > target.size()) {
    // From the end mark on: one byte, then the cut.
    if (Status s = file_io::write_at(fd, view(target, e, target.size()), e, path); !s) return s;
    if (Status s = file_io::truncate(fd, target.size(), path); !s) return s;
    return file_io::sync(fd, path);
  }
  std::string header(view(target, e, e + kEntryHeaderSize));
  header[kEntryTypeOffset] = unreadable[0];
  Status s = file_io::write_at(fd, unreadable, type_at, path);
  if (s) s = file_io::sync(fd, path);
  if (s)
    s = file_io::write_at(fd, view(target, e + kEntryHeaderSize, target.size()),
                          e + kEntryHeaderSize, path);
  if (s) s = file_io::truncate(fd, target.size(), path);
  if (s) s = file_io::sync(fd, path);
  if (s) s = file_io::write_at(fd, header, e, path);
  if (s) s = file_io::sync(fd, path);
  if (s) s = file_io::write_at(fd, view(target, type_at, type_at + 1), type_at, path);
  if (s) s = file_io::sync(fd, path);
  return s;
}

Status rewrite_in_place(const LockedOpen& f, const std::vector<uint8_t>& old,
                        const std::vector<uint8_t>& bytes) {
  const size_t same = static_cast<size_t>(
      std::mismatch(old.begin(), old.end(), bytes.begin(), bytes.end()).second - bytes.begin());
  if (same == bytes.size() && old.size() == bytes.size()) return Status::ok();
  const size_t e = entry_start(bytes, same);
  Status s = write_from_entry(f, bytes, e);
  // The old bytes back, in the same order; should that fail too, the file
  // reads as damaged from entry e on, never as a valid file.
  if (!s) (void)write_from_entry(f, old, e);
  return s;
}

bool refused_by_owner_or_directory(const Status& s) {
  return s.os_error() == EPERM || s.os_error() == EACCES;
}

Status rewrite(const LockedOpen& f, const std::vector<uint8_t>& old,
               const std::vector<uint8_t>& bytes) {
  // A file system seen to refuse renaming a file that is open refuses this
  // one, which this station holds open and locked, every time.
  if (file_system_traits::lacks(f.device(), file_system_traits::Missing::renaming_open_files))
    return rewrite_in_place(f, old, bytes);
  auto temp = TempFile::create(f.path().parent_path(), kTempPrefix, kTempSuffix);
  if (!temp) {
    if (!refused_by_owner_or_directory(temp.status())) return temp.status();
    return rewrite_in_place(f, old, bytes);
  }
  if (Status s = temp->write_at(view(bytes, 0, bytes.size()), 0); !s) return s;
  Status s = temp->replace(f.path(), TempFile::TargetOpen::by_caller);
  // EBUSY: an SMB share refuses to replace a file that is open, as this
  // station's locked one is; in place keeps the same guarantee.
  if (s || !(refused_by_owner_or_directory(s) || s.os_error() == EBUSY)) return s;
  return rewrite_in_place(f, old, bytes);
}

// Keeps bytes under the name backup, in place of whatever that name held.
Status keep_backup(const fs::path& backup, const std::vector<uint8_t>& bytes, mode_t mode) {
  auto temp = TempFile::create(backup.parent_path(), kTempPrefix, kTempSuffix);
  Status s = temp.status();
  if (s) s = temp->write_at(view(bytes, 0, bytes.size()), 0);
  // Readable by no more users than the file it copies.
  if (s && ::fchmod(temp->fd(), mode & 0666) != 0)
    s = Status::io_error(temp->path().string(), errno, "chmod failed", Op::create);
  if (s) s = file_io::sync(temp->fd(), temp->path());
  if (s) s = file_io::rename_over(temp->path(), backup);
  if (s) {
    (void)temp->release();
    return s;
  }
  // The failure is the backup's, whichever step it was.
  return Status::io_error(backup.string(), s.os_error(), s.message(), s.operation());
}

Status create_file(const fs::path& file, const std::vector<uint8_t>& bytes) {
  auto temp = TempFile::create(file.parent_path(), kTempPrefix, kTempSuffix);
  if (!temp) return temp.status();
  if (Status s = temp->write_at(view(bytes, 0, bytes.size()), 0); !s) return s;
  return temp->install_new(file);
}

}  // namespace

Result<fs::path> resolve(const fs::path& name, const fs::path& drive_root) {
  struct stat link {};
  if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return name;
  std::error_code ec;
  const fs::path target = fs::read_symlink(name, ec);
  if (ec) return Status::io_error(name.string(), ec.value(), "readlink failed", Op::open);
  const fs::path absolute = target.is_absolute() ? target : name.parent_path() / target;
  struct stat file {};
  if (::lstat(absolute.c_str(), &file) != 0 || !S_ISREG(file.st_mode))
    return link_refused(name, "link to no regular file");
  if (link.st_uid != 0 && link.st_uid != file.st_uid)
    return link_refused(name, "link owned by another user than its file");
  const fs::path directory = fs::canonical(absolute.parent_path(), ec);
  if (ec) return link_refused(name, "link into no directory");
  const fs::path root = fs::canonical(drive_root, ec);
  if (ec) return link_refused(name, "no drive");
  const fs::path resolved = directory / absolute.filename();
  if (!inside(resolved, root)) return link_refused(name, "link out of the drive");
  return resolved;
}

Result<std::vector<uint8_t>> read(const fs::path& name, const fs::path& drive_root) {
  auto file = resolve(name, drive_root);
  if (!file) return file.status();
  auto open = open_locked(*file, false);
  if (!open) return open.status();
  return read_whole(*open);
}

Status create(const fs::path& name, const fs::path& drive_root, const std::vector<uint8_t>& bytes) {
  auto file = resolve(name, drive_root);
  if (!file) return file.status();
  return create_file(*file, bytes);
}

Status update(const fs::path& name, const fs::path& drive_root, const ChangeFunction& change) {
  for (;;) {
    auto file = resolve(name, drive_root);
    if (!file) return file.status();
    auto open = open_locked(*file, true);
    if (!open) {
      if (!open.status().is_not_found()) return open.status();
      Status s = create_file(*file, change(std::nullopt).bytes);
      if (s || s.os_error() != EEXIST) return s;
      continue;  // another station made it: change that one
    }
    auto old = read_whole(*open);
    if (!old) return old.status();
    const Change next = change(*old);
    if (!next.backup.empty()) {
      struct stat st {};
      ::fstat(open->fd(), &st);
      if (Status s = keep_backup(next.backup, *old, st.st_mode); !s) return s;
    }
    return rewrite(*open, *old, next.bytes);
  }
}

}  // namespace varn::shared_variable_file
