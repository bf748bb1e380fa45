// The byte-range locks by which stations share a table (see lock_layout.cpp
// for the protocol). Every lock is an open-file-description lock: it belongs
// to one open of the file (one work area), not to the process.
#pragma once

#include <sys/types.h>

#include <cstdint>

#include "platform/errors/status.h"

namespace varn::db {

// Offsets of the conventional layout. All lie far past any data, so they act
// as semaphores and never hinder reading records.
inline constexpr off_t kLockBase = 1'000'000'000;
inline constexpr off_t kHeaderLock = kLockBase;         // append, header rewrite, memo block allocation
inline constexpr off_t kFileLockStart = kLockBase;      // the whole-file lock
inline constexpr off_t kFileLockLength = 1'000'000'000;
inline constexpr off_t kOpenLock = 2'100'000'000;       // shared (read) or exclusive (write) open
inline constexpr off_t kIndexBuildLock = kOpenLock + 1;  // building a missing index of the table
inline constexpr off_t kKeyAddLock = kOpenLock + 2;     // adding a record for a key the index lacks
inline constexpr off_t kIndexLock = kLockBase;          // in the index file
inline constexpr off_t record_lock_offset(uint32_t recno) { return kLockBase + recno; }

enum class LockMode { shared, exclusive };

// Takes the lock without waiting. busy when another open of the file holds a
// conflicting lock (in this process or another, on this machine or another);
// io_error for any other failure (os_error set). file names the file in the
// status.
Status try_lock(int fd, off_t start, off_t length, LockMode mode, const char* file = "");
// Takes the lock, waiting while another open holds a conflicting one. Only
// for a lock that every holder keeps for a bounded time and while holding
// it waits for no other (the index lock). io_error when fcntl fails; Hangup
// once the program is asked to end (files/lock_wait.h).
Status wait_lock(int fd, off_t start, off_t length, LockMode mode, const char* file = "");
// Releases the lock this open holds on the range (nothing when it holds none).
void release_lock(int fd, off_t start, off_t length);
// True iff another open of the file holds a lock that would conflict with
// mode on the range (the test does not take the lock).
bool lock_conflicts(int fd, off_t start, off_t length, LockMode mode);

}  // namespace varn::db
