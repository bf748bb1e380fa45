// A memory-variable file (VARN.DAT) that stations share in a directory every
// station user can write: read whole under a shared lock, changed under an
// exclusive one.
//
// The name, when it is a symbolic link, is followed only when the link
// cannot have been planted to make the program write elsewhere: it must
// point, in one step, at a regular file inside the drive, and belong to root
// or to that file's owner. Any other link is refused with ELOOP, as an open
// that does not follow links refuses it; the file it names is never opened.
//
// Locks: an open-file-description lock on the file itself at kLock (shared
// for a read, exclusive for a change), which works across processes and,
// on network file systems with POSIX locks, across machines. A change that
// replaces the file by rename gives the name a new file; a station that was
// waiting on the old one finds, once it holds the lock, that the name no
// longer names the file it locked, and opens and locks again.
//
// A change: the file is read afresh under the lock, the caller's change
// turns those bytes into the new ones, and they are written:
// - as a new file under a random name beside it ("VD", six random characters, ".$$T"; see
//   kTempPrefix and kTempSuffix), synced, and renamed over it keeping its
//   owner, group and mode; a failure leaves the file as it was;
// - in place, still under the lock, where that rename would change the
//   owner or the group (another administrator of the suite's group) or the
//   directory lets the file be written but not replaced. Only the bytes
//   from the first changed entry on are written, and that entry's type byte
//   carries kUnreadableType until the rest is on the disk, so that a station
//   killed midway leaves a file that reads as damaged from that entry on,
//   never as a valid file with wrong values. Readers hold the shared lock,
//   so a live reader never sees a rewrite half done. A failed write puts the
//   old bytes back the same way.
// - Before the change is written, when the caller asks, the bytes read are
//   kept beside the file under a backup name (a new file put in place whole;
//   an older backup of that name is replaced, a link in its place is
//   replaced and never followed).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/errors/result.h"

namespace varn::shared_variable_file {

inline constexpr off_t kLock = 1'000'000'000;
inline constexpr const char* kTempPrefix = "VD";
inline constexpr const char* kTempSuffix = ".$$T";
// VARN.DAT holds 22 short texts; a file larger than this is not one, and
// what lies beyond is not read (its entries then run past the end).
inline constexpr size_t kMaxBytes = size_t{16} << 20;

// The file that name stands for under the link rule above: name itself
// when it is no link (or is missing), else the file the link names.
Result<std::filesystem::path> resolve(const std::filesystem::path& name,
                                      const std::filesystem::path& drive_root);

// The file's bytes, read under a shared lock. not_found when it is missing;
// EACCES for something that is no regular file (a FIFO, a device).
Result<std::vector<uint8_t>> read(const std::filesystem::path& name,
                                  const std::filesystem::path& drive_root);

// Creates the file with bytes, put in place whole. EEXIST when the name is
// taken (another station made the file meanwhile: read that one).
Status create(const std::filesystem::path& name, const std::filesystem::path& drive_root,
              const std::vector<uint8_t>& bytes);

struct Change {
  std::vector<uint8_t> bytes;
  // When not empty, the bytes read are kept under this name first.
  std::filesystem::path backup;
};
// Given the bytes read afresh (nullopt: the file is missing), the new file.
using ChangeFunction = std::function<Change(const std::optional<std::vector<uint8_t>>& read)>;

// Locks the file, reads it, writes what change makes of it, unlocks. A
// missing file is created (never replacing one another station created
// meanwhile: then that one is changed). A file no one may write (no write
// permission bit, as the DOS read-only attribute) is EACCES. change may be
// called more than once; the last call's bytes are written.
Status update(const std::filesystem::path& name, const std::filesystem::path& drive_root,
              const ChangeFunction& change);

}  // namespace varn::shared_variable_file
