// TempFile: a new file built under a random name beside the file it will
// become, then put in place whole.
//
// The name is <prefix><random capitals and digits><suffix>, eight characters
// before the suffix as DOS names have, created with O_EXCL and O_NOFOLLOW:
// another user of a shared directory can neither guess it beforehand nor
// plant a link under it. While the TempFile lives its creator holds a write
// lock on one byte of it (kLiveLock), so another station can tell a file
// whose creator was killed (nobody holds a lock on it) from one still being
// built; is_stale() makes that test. The lock is held from the creation
// until the file is put in place or removed, whoever else opens it by name
// meanwhile (a table built in it). A
// TempFile that is not put in place is removed when it goes out of scope.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/errors/result.h"

namespace varn {

class TempFile {
 public:
  // The byte whose lock tells that the creator lives: far past any data,
  // and apart from the table locks (see db/lock_layout.h).
  static constexpr off_t kLiveLock = 2'100'000'100;
  // A temporary younger than this is never taken as stale: its creator may
  // be between creating it and locking it, or between closing it and
  // renaming it into place.
  static constexpr std::chrono::seconds kStaleAge{120};

  // Creates the file in directory with mode 0666 less the umask.
  static Result<TempFile> create(const std::filesystem::path& directory, std::string_view prefix,
                                 std::string_view suffix);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&& other) noexcept;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  Status write_at(std::string_view bytes, uint64_t offset);

  // Syncs the file and gives it the name target, which must not exist:
  // EEXIST (as an io_error with that os_error) when another station's file
  // stands there; this file is then still here and removed at scope end.
  // After a failed rename it may be tried again (the file is closed by
  // then: only the rename is tried). The live lock holds until the file
  // has its name, but where a file system refuses to rename an open file.
  Status install_new(const std::filesystem::path& target);
  // A new file holding bytes under the name target, which must not exist
  // (EEXIST as for install_new; another station's file stands): built in a
  // temporary of prefix beside it and installed; where the file system is
  // known to offer neither a no-replace rename nor links (so that the
  // temporary could only be copied to its name), made under its name at
  // once the same way (file_io::create_filled).
  static Status put_new(const std::filesystem::path& target, std::string_view bytes,
                        std::string_view prefix);
  // Syncs the file and puts it in place of target, keeping target's mode,
  // owner and group. Refused (ELOOP) when target is a symbolic link, and
  // (EPERM) when the owner or group could not be kept: the caller then
  // rewrites the file in place or reports the failure. A missing target is
  // simply created. by_caller: the caller holds target open, so that a
  // file system that refuses to rename an open file (EBUSY) refuses this
  // one every time: EBUSY is answered at once, without waiting for a close.
  enum class TargetOpen { no, by_caller };
  Status replace(const std::filesystem::path& target, TargetOpen target_open = TargetOpen::no);

  // Closes the file (its lock goes with it) and forgets it, for a caller
  // that has put it in place by other means.
  std::filesystem::path release();

  // True iff path is a regular file (not a link) older than kStaleAge on
  // which nobody holds any lock: its creator is gone.
  static bool is_stale(const std::filesystem::path& path);

 private:
  TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  void discard();
  void close_file();
  // Syncs the file and gives it the name target by rename (see the .cpp).
  // rename is given the file's device where it is known.
  Status put_in_place(const std::filesystem::path& target, TargetOpen target_open,
                      const std::function<Status(std::optional<dev_t>)>& rename);

  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace varn
