/*
 * Checks that wait_for_lock blocks until a conflicting lock goes and gives up when the program is
 * asked to end. Two descriptors on one file play two stations, which works within one process
 * because F_OFD locks belong to the open file, not the process. A helper thread releases the lock
 * or raises the stop request while the main thread waits.
 */
#include "platform/files/lock_wait.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/errors/stop_request.h"
#include "support/temp_dir.h"

namespace varn::file_io {
namespace {

struct flock one_byte(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 1000;
  lock.l_len = 1;
  return lock;
}

// Two opens of one file, as two stations hold it.
class LockWaitTest : public ::testing::Test {
 protected:
  LockWaitTest() {
    testing::write_bytes(dir.path() / "F", "x");
    mine = ::open((dir.path() / "F").c_str(), O_RDWR | O_CLOEXEC);
    theirs = ::open((dir.path() / "F").c_str(), O_RDWR | O_CLOEXEC);
  }
  ~LockWaitTest() override {
    ::close(mine);
    ::close(theirs);
    // A raised stop request would otherwise outlast the test that raised it.
    stop_request::clear();
  }
  testing::TempDir dir;
  int mine = -1, theirs = -1;
};

TEST_F(LockWaitTest, AFreeLockIsTakenAndAHeldOneOnceItsHolderLetsGo) {
  EXPECT_EQ(wait_for_lock(mine, one_byte(F_RDLCK)), 0);
  EXPECT_EQ(wait_for_lock(theirs, one_byte(F_RDLCK)), 0) << "shared with shared";
  struct flock unlock = one_byte(F_UNLCK);
  ASSERT_EQ(::fcntl(mine, F_OFD_SETLK, &unlock), 0);
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    struct flock release = one_byte(F_UNLCK);
    ::fcntl(theirs, F_OFD_SETLK, &release);
  });
  EXPECT_EQ(wait_for_lock(mine, one_byte(F_WRLCK)), 0);
  holder.join();
  struct flock probe = one_byte(F_WRLCK);
  ASSERT_EQ(::fcntl(theirs, F_OFD_GETLK, &probe), 0);
  // F_OFD_GETLK overwrites the probe with the conflicting lock, or sets F_UNLCK when there is
  // none.
  EXPECT_EQ(probe.l_type, F_WRLCK) << "now mine";
  EXPECT_EQ(wait_for_lock(-1, one_byte(F_WRLCK)), EBADF);
}

TEST_F(LockWaitTest, AWaitLeavesWithHangupOnceTheProgramIsAskedToEnd) {
  struct flock held = one_byte(F_WRLCK);
  held.l_pid = 0;
  ASSERT_EQ(::fcntl(theirs, F_OFD_SETLK, &held), 0);
  std::thread signal([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop_request::raise();
  });
  // theirs keeps its write lock, so the stop request is what ends this wait.
  EXPECT_THROW(wait_for_lock(mine, one_byte(F_RDLCK)), Hangup);
  signal.join();
}

}  // namespace
}  // namespace varn::file_io
