// The lock protocol of shared tables.
//
// Layout (every station of the suite uses it alike; offsets in the DBF file
// unless said otherwise):
//
//   lock          offset                length          mode
//   header        1,000,000,000         1               exclusive
//   record r      1,000,000,000 + r     1               exclusive
//   whole file    1,000,000,000         1,000,000,000   exclusive
//   open          2,100,000,000         1               shared open: read lock,
//                                                       exclusive open: write lock
//   index build   2,100,000,001         1               exclusive
//   key add       2,100,000,002         1               exclusive
//   index (NTX)   1,000,000,000         1               exclusive (shared on a
//                                                       read-only open)
//
// What may be held while taking what:
//   - the open lock is taken once at open and held until close;
//   - a work area holds at most one record lock; locking another record
//     releases it first (the whole-file lock counts as holding every record);
//   - the header lock is held only for the few writes of an append or of a
//     memo block allocation. While holding it an area may take the lock of
//     record count + 1 (append), never wait for any other lock, so two
//     stations cannot deadlock on it;
//   - the index lock is held for one search, one skip or one change of pages;
//   - the index-build lock is held while a station builds an index that was
//     missing, from the test that it is still missing until it is in place:
//     a station that waited for it finds the index there and opens it. It
//     lies apart from every other lock, so readers and writers of the table
//     go on meanwhile;
//   - the key-add lock is held by a station that found a key missing from
//     the controlling index and adds a record for it: from the seek made
//     again once it is held until the record and its keys are in place, so
//     that two stations never add one key twice. While holding it a station
//     takes the header lock, the new record's lock and the index lock, and
//     nobody holding one of those waits for it; it is waited for a couple
//     of seconds only, so a stalled holder refuses the others' adds rather
//     than hanging them.
//
// Why open-file-description locks (F_OFD_SETLK) and not classic POSIX record
// locks (F_SETLK): classic locks belong to the process, so
//   1. a second work area of the same process on the same file is granted
//      any lock the first holds (the areas do not exclude each other), and
//   2. closing any descriptor of the file drops every lock the process holds
//      on it, so closing one area silently unlocks the others.
// OFD locks belong to the open file description: each work area opens the
// file itself, areas exclude each other like stations do, and closing one
// area releases only that area's locks. Network file systems carry them to
// the other stations like classic locks.
//
// A conflict is `busy`, a normal outcome that the program tests and retries;
// only an unexpected failure of fcntl is an io_error. The index lock alone is
// waited for (wait_lock): its holder always finishes a bounded walk or change.
#include "platform/db/lock_layout.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/lock_wait.h"

namespace varn::db {

namespace {

struct flock range(off_t start, off_t length, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  fl.l_pid = 0;  // must be 0 for OFD locks
  return fl;
}

}  // namespace

Status try_lock(int fd, off_t start, off_t length, LockMode mode, const char* file) {
  struct flock fl = range(start, length, mode == LockMode::exclusive ? F_WRLCK : F_RDLCK);
  for (;;) {
    if (fcntl(fd, F_OFD_SETLK, &fl) == 0) return Status::ok();
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return Status::busy(file);
    return Status::io_error(file, errno, "lock failed", Status::Operation::lock);
  }
}

Status wait_lock(int fd, off_t start, off_t length, LockMode mode, const char* file) {
  const struct flock fl = range(start, length, mode == LockMode::exclusive ? F_WRLCK : F_RDLCK);
  if (const int error = file_io::wait_for_lock(fd, fl); error != 0)
    return Status::io_error(file, error, "lock failed", Status::Operation::lock);
  return Status::ok();
}

void release_lock(int fd, off_t start, off_t length) {
  struct flock fl = range(start, length, F_UNLCK);
  while (fcntl(fd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
  }
}

bool lock_conflicts(int fd, off_t start, off_t length, LockMode mode) {
  struct flock fl = range(start, length, mode == LockMode::exclusive ? F_WRLCK : F_RDLCK);
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

}  // namespace varn::db
