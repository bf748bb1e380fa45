// The program's file calls: every open, read, write, sync, truncation,
// rename and removal of the program's files (tables, memos, indexes, the
// index build's sorted keys, VARN.DAT, VARNPAS.INI, the error log, the
// printer port and printer files, and what TempFile and LowFiles open,
// read and write) goes through these functions, so that
// - a read or a write goes on after a short count or a signal, and a write
//   that cannot be completed says so (ENOSPC when the system wrote nothing
//   without saying why);
// - every failure is a Status naming the file, the operation and the errno;
// - tests can fail any call on demand (fault_plan.h).
// Descriptors are opened close-on-exec and handed out as OwnedFd. Outside
// this folder only the terminal reads and writes with system calls of its
// own (locks are fcntl calls on descriptors opened here):
// scripts/check_layers.py fails on a raw file call anywhere else.
#pragma once

#include <fcntl.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/errors/result.h"
#include "platform/files/owned_fd.h"

namespace varn::file_io {

// The byte a station locks on a file that it is still filling under its
// final name (rename_new on a file system with neither a no-replace rename
// nor hard links); open() waits until nobody holds it. Apart from the table
// locks (db/lock_layout.h) and from TempFile::kLiveLock.
inline constexpr off_t kBuildLock = 2'100'000'101;

// open(2) of path with flags (O_CLOEXEC added). Fails as open does: an
// io_error (operation open), or not_found for ENOENT. Opening an existing
// file (not a directory) waits while another station still fills it (kBuildLock).
Result<OwnedFd> open(const std::filesystem::path& path, int flags, mode_t mode = 0666);
// open of name in the directory open at directory (openat(2)), for walking
// a tree one name at a time (O_NOFOLLOW | O_DIRECTORY: no link followed on
// the way). The failure names name. Pre: flags hold no O_CREAT.
Result<OwnedFd> open_at(int directory, const std::filesystem::path& name, int flags);
// Creates path, which must not exist, for reading and writing: O_EXCL and
// O_NOFOLLOW, so a name another user planted (a file or a symbolic link) is
// never truncated or followed. EEXIST when the name is taken.
Result<OwnedFd> create_new(const std::filesystem::path& path, mode_t mode = 0666);

// A file without a name in directory (O_TMPFILE), for reading and writing:
// nothing of it is left once it is closed, whatever ends the program. Fails
// where the file system has no such files (an SMB share: EOPNOTSUPP); a
// caller that needs a file there makes a TempFile instead.
Result<OwnedFd> create_unnamed(const std::filesystem::path& directory, mode_t mode = 0600);

// Opens the existing file path for writing (flags O_WRONLY or O_RDWR, with
// O_APPEND if wanted): a symbolic link in its place is refused (ELOOP) and
// never followed, and so is anything but a regular file (EISDIR for a
// directory, EINVAL for a device or a pipe), without waiting on it.
Result<OwnedFd> open_for_writing(const std::filesystem::path& path, int flags);
// Creates path as a new empty file (as create_new), or empties the regular
// file that stands there in place, so that its owner, group and mode stay;
// a link or anything but a regular file there is refused as by
// open_for_writing. For files that are made anew on each use (the error
// log when it grows too large, a printer file).
Result<OwnedFd> create_or_empty(const std::filesystem::path& path, int flags = O_RDWR,
                            mode_t mode = 0666);

// Opens path for reading only: a symbolic link is followed, as reads
// follow links everywhere, but anything other than a regular file is
// refused (EISDIR for a directory, EINVAL for a device or a pipe) without
// waiting on it, so that a FIFO planted under the name cannot hang the
// program. For files the program reads and never writes (an index being
// verified, the tables varnpas-check reads, VARN.DAT's raw bytes).
Result<OwnedFd> open_for_reading(const std::filesystem::path& path);

// Reads up to size bytes at offset into buffer; got is what was read, less
// than size only at the end of the file.
Status read_at(int fd, void* buffer, size_t size, uint64_t offset, size_t& got,
               const std::filesystem::path& path);
// Reads the file from its start to its end, or its first limit bytes when
// it is longer.
Result<std::vector<uint8_t>> read_whole(int fd, const std::filesystem::path& path,
                                        size_t limit = SIZE_MAX);
// Writes all of bytes at offset, or fails naming the cause; written, when
// given, is set to how many were written (all of them unless it fails).
Status write_at(int fd, std::string_view bytes, uint64_t offset, const std::filesystem::path& path,
                size_t* written = nullptr);
// Writes bytes at the descriptor's position, for what has no offsets (a
// device, a pipe) or is written front to back (a printer file). written is
// how many went out, all of them unless it fails; a port that takes nothing
// without saying why fails with EIO, and one opened non-blocking that is
// not ready with EAGAIN.
Status write_sequential(int fd, std::string_view bytes, size_t& written,
                        const std::filesystem::path& path);
// The file's data on the disk (fdatasync).
Status sync(int fd, const std::filesystem::path& path);
// Cuts or extends the file to size bytes.
Status truncate(int fd, uint64_t size, const std::filesystem::path& path);

// Gives from the name to, which must not exist: fails with EEXIST when it
// does, atomically (no moment at which another station's file is lost or
// either name is missing). Where the file system lacks such a rename, a hard
// link does the same. Where it lacks both (an SMB share mounted through
// FUSE, for one), the name to is created with O_EXCL, which refuses an
// existing name as atomically, and filled from the file from under the lock
// kBuildLock, its first 512 bytes last and then synced; from then goes. A
// station that opens to meanwhile waits for the lock; a fill cut short by a
// crash leaves a file without a valid header, never one that passes for
// whole. Such a share refuses to remove an open file: where from is open in
// this process, it stays, and the caller removes it once closed.
Status rename_new(const std::filesystem::path& from, const std::filesystem::path& to);
// The same on the file system of device (from's st_dev): a call it was seen
// to lack (file_system_traits.h) is not tried again, and one it refuses as
// missing is noted, so that the next rename there goes straight to the way
// that works.
Status rename_new(const std::filesystem::path& from, const std::filesystem::path& to,
                  std::optional<dev_t> device);
// Creates to, which must not exist, holding bytes, as rename_new gives a
// file its name where neither a no-replace rename nor a link is offered:
// created with O_EXCL (EEXIST when the name is taken) and filled under
// kBuildLock, its first 512 bytes last, then synced; a failure removes it.
// For a file put in place whole where a temporary could only be copied.
Status create_filled(const std::filesystem::path& to, std::string_view bytes, mode_t mode = 0666);
// Gives from the name to, replacing what to names (a file or a link; a link
// is replaced, never followed).
Status rename_over(const std::filesystem::path& from, const std::filesystem::path& to);
// Removes the name (a link itself, never what it names).
Status remove(const std::filesystem::path& path);
// Runs call, a removal or rename of a file this process has just closed,
// and tries it again for a little while (about 60 ms) as long as it fails
// with EBUSY: an SMB share through FUSE hears of the close a moment later
// and refuses meanwhile to remove or rename the file.
Status once_closed(const std::function<Status()>& call);

}  // namespace varn::file_io
