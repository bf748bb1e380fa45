// Every wait on a lock or another station can be left: the built program in
// a real terminal is brought into each such wait (the lock held by this
// test, as another station would hold it), then SIGTERM or SIGHUP ends it
// as the shutdown does, the terminal given back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "help/context_help.h"
#include "passwords/password_table_open.h"
#include "platform/db/lock_layout.h"
#include "platform/files/file_io.h"
#include "platform/files/shared_variable_file.h"
#include "support/end_to_end.h"
#include "support/program_stack.h"
#include "support/tmux_session.h"
#include "support/varn_dat_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::TmuxSession;

// A lock this test holds on a file of the suite, as another station holds
// it while it works.
class HeldLock {
 public:
  HeldLock(const std::filesystem::path& file, off_t start, short type = F_WRLCK)
      : fd_(::open(file.c_str(), O_RDWR | O_CLOEXEC)) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = start;
    lock.l_len = 1;
    held_ = fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &lock) == 0;
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

// True once the process has spent a whole second out of every keyboard
// wait: only in timed pauses (the retries of a lock) or between them.
bool waits_on_no_key(pid_t pid) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  auto since = Clock::now();
  while (Clock::now() < deadline) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    std::string call;
    in >> call;
    if (call.empty()) return false;  // gone
    // nanosleep, clock_nanosleep, fcntl, or between two calls.
    const bool pausing = call == "35" || call == "230" || call == "72" || call == "running";
    if (!pausing) since = Clock::now();
    if (Clock::now() - since >= std::chrono::seconds(1)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Makes the POS module's password table on the drive, as an install would.
void install_pos(const std::filesystem::path& drive) {
  testing::ProgramStack station(drive);
  station.platform.tables.set_exclusive(false);
  std::filesystem::create_directories(drive / "VARNPOS");
  ASSERT_TRUE(open_password_table(station.platform, "\\VARNPOS\\"));
  station.platform.tables.close_all();
}

// From the menu to the POS module's browser, signed in.
::testing::AssertionResult signed_in_at_pos(TmuxSession& t) {
  if (!t.wait_for("VARN Menu")) return ::testing::AssertionFailure() << "no menu\n" << t.screen();
  t.keys({"Down", "Down", "Enter"});
  if (!t.wait_for("Enter Your Password:")) return ::testing::AssertionFailure() << t.screen();
  t.type("VARN");
  t.keys({"Enter"});
  if (!t.wait_for("BROWSE PASSWORDS")) return ::testing::AssertionFailure() << t.screen();
  return ::testing::AssertionSuccess();
}

// Signed in at POS, F1 in the browser and past its key summary, where the
// help table and its index are opened.
::testing::AssertionResult help_asked_in_the_browser(TmuxSession& t) {
  ::testing::AssertionResult at = signed_in_at_pos(t);
  if (!at) return at;
  t.keys({"F1"});
  if (!t.wait_for("the BROWSE screen are:")) return ::testing::AssertionFailure() << t.screen();
  t.keys({"Space"});
  return ::testing::AssertionSuccess();
}

struct Wait {
  const char* what;
  // Prepares the suite and takes the lock the program will wait for.
  std::function<std::unique_ptr<HeldLock>(const std::filesystem::path& drive)> hold;
  // From the start to the wait.
  std::function<::testing::AssertionResult(TmuxSession&)> reach;
  // What the screen would show once past the wait.
  const char* beyond;
};

const Wait kWaits[] = {
    {"VARN.DAT stored by another station",
     [](const std::filesystem::path& drive) {
       testing::write_bytes(drive / "VARN.DAT", default_file());
       return std::make_unique<HeldLock>(drive / "VARN.DAT", shared_variable_file::kLock);
     },
     [](TmuxSession&) { return ::testing::AssertionSuccess(); }, "VARN Menu"},
    {"a table another station is still building under its name",
     [](const std::filesystem::path& drive) {
       install_pos(drive);
       return std::make_unique<HeldLock>(drive / "VARNPOS" / "VARNPAS.CFG", file_io::kBuildLock);
     },
     [](TmuxSession& t) {
       if (!t.wait_for("VARN Menu")) return ::testing::AssertionFailure() << t.screen();
       t.keys({"Down", "Down", "Enter"});
       return ::testing::AssertionSuccess();
     },
     "Enter Your Password:"},
    {"a record another station holds",
     [](const std::filesystem::path& drive) {
       install_pos(drive);
       return std::make_unique<HeldLock>(drive / "VARNPOS" / "VARNPAS.CFG",
                                         db::record_lock_offset(1));
     },
     [](TmuxSession& t) {
       ::testing::AssertionResult at = signed_in_at_pos(t);
       if (at) t.keys({"C-u"});
       return at;
     },
     "<DELETED>"},
    {"a missing index another station is building",
     [](const std::filesystem::path& drive) {
       if (!testing::make_demo_suite(drive)) return std::unique_ptr<HeldLock>();
       install_pos(drive);
       return std::make_unique<HeldLock>(drive / "VARN" / "VARNHELP.DBF", db::kIndexBuildLock);
     },
     [](TmuxSession& t) { return help_asked_in_the_browser(t); },
     "No Online Help Messages"},
    {"an index another station is writing",
     [](const std::filesystem::path& drive) {
       if (!testing::make_demo_suite(drive)) return std::unique_ptr<HeldLock>();
       install_pos(drive);
       testing::ProgramStack station(drive);
       db::WorkAreas& tables = station.platform.tables;
       tables.select(9);
       if (!tables.use("\\VARN\\VARNHELP", false)) return std::unique_ptr<HeldLock>();
       tables.index_on(kHelpIndexKey, "\\VARN\\VARNHELP.NTX");
       tables.close_all();
       return std::make_unique<HeldLock>(drive / "VARN" / "VARNHELP.NTX", db::kIndexLock);
     },
     [](TmuxSession& t) { return help_asked_in_the_browser(t); }, "No Online Help Messages"},
};

class WaitsEndToEnd : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(WaitsEndToEnd, ASignalEndsTheWaitAsTheShutdownDoes) {
  const Wait& wait = kWaits[std::get<0>(GetParam())];
  const int sig = std::get<1>(GetParam());
  SCOPED_TRACE(std::string(wait.what) + ", " + strsignal(sig));
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  const std::unique_ptr<HeldLock> lock = wait.hold(t.directory());
  ASSERT_TRUE(lock && lock->held());
  t.start();
  ASSERT_TRUE(wait.reach(t));
  const pid_t pid = t.program_pid();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(waits_on_no_key(pid)) << t.screen();
  const std::string waiting = t.screen();
  EXPECT_EQ(waiting.find(wait.beyond), std::string::npos) << waiting;

  ASSERT_EQ(::kill(pid, sig), 0);
  testing::expect_terminal_given_back(t);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, WaitsEndToEnd,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kWaits))),
                                            ::testing::Values(SIGTERM, SIGHUP)));

}  // namespace
}  // namespace varn::shell_testing
