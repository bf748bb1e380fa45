// Two stations on one password table, as two processes: a forked child is
// the other station, and the two talk through pipes, never through sleeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "passwords/password_browser.h"
#include "support/error_answers.h"
#include "support/password_fixture.h"

namespace varn::testing {
namespace {

using namespace key;

class Pipe {
 public:
  Pipe() {
    if (::pipe(fds_) != 0) ADD_FAILURE() << "pipe failed";
  }
  ~Pipe() {
    close_read();
    close_write();
  }
  // Each process closes the end it does not use, so that a read sees the
  // end of the pipe as soon as the other process is gone.
  void close_read() { close_end(0); }
  void close_write() { close_end(1); }
  void send(char c) const { (void)!::write(fds_[1], &c, 1); }
  char receive() const {
    char c = 0;
    return ::read(fds_[0], &c, 1) == 1 ? c : 0;
  }

 private:
  void close_end(int end) {
    if (fds_[end] >= 0) ::close(fds_[end]);
    fds_[end] = -1;
  }
  int fds_[2] = {-1, -1};
};

// The other station: a process with its own platform on the same drive,
// talking to this one through the pipes. body returns the exit status.
template <typename Body>
pid_t other_station(const TempDir& drive, Pipe& to_other, Pipe& from_other, Body body) {
  const pid_t pid = ::fork();
  if (pid != 0) {
    to_other.close_read();
    from_other.close_write();
    return pid;
  }
  to_other.close_write();
  from_other.close_read();
  int status = 1;
  try {
    PlatformStack station(drive.path());
    station.platform.tables.set_exclusive(false);
    status = body(station.platform);
  } catch (...) {
    status = 2;
  }
  ::_exit(status);
}

class StationsTest : public PasswordTest {
 protected:
  ~StationsTest() override {
    // A test that failed early leaves no station behind.
    if (other_ > 0) {
      ::kill(other_, SIGKILL);
      ::waitpid(other_, nullptr, 0);
    }
  }
  template <typename Body>
  void start_other(Body body) {
    other_ = other_station(drive, to_other, from_other, body);
  }
  int other_exit_status() {
    int status = 0;
    ::waitpid(other_, &status, 0);
    other_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Pipe to_other, from_other;

 private:
  pid_t other_ = -1;
};

TEST_F(StationsTest, AnEditWaitsForTheOtherStationsRecordLockAndLosesNoField) {
  make_module();
  start_other([&](Platform& p) {
    if (!p.tables.use("\\VARNPOS\\VARNPAS.CFG")) return 3;
    p.tables.go_to(2);
    if (!p.tables.rlock()) return 4;
    from_other.send('L');
    if (to_other.receive() != 'R') return 5;
    p.tables.put("COMMENT", std::string("FROM THE OTHER STATION"));
    p.tables.unlock();
    from_other.send('U');
    return 0;
  });
  ASSERT_EQ(from_other.receive(), 'L');

  int pauses = 0;
  station_clock.on_sleep = [&](Clock::Duration d) {
    if (d != std::chrono::milliseconds(1)) return;
    // The first pause of the lock loop: the other station lets go.
    if (pauses++ == 0) {
      to_other.send('R');
      EXPECT_EQ(from_other.receive(), 'U');
    }
  };
  sign_in();
  type({kDown, kF2, kEnter, kHome, kCtrlY, "EDITED NAME", kEnter, kEnter, kHome, kCtrlY, "1,2",
        kEnter, kHome, kCtrlY, "EDITED COMMENT", kEnter, kEscape});
  run_password_browser(platform, theme, session, context_help, kPos);
  EXPECT_EQ(other_exit_status(), 0);
  EXPECT_GE(pauses, 1);

  const auto records = pos_records();
  ASSERT_EQ(records.size(), 3u);
  const PasswordRecord& r = records[1];
  EXPECT_EQ(r.name(), pad("EDITED NAME", 30));
  EXPECT_EQ(r.password(), stored("DU"));
  EXPECT_EQ(r.program(), "VARNPOS ");
  EXPECT_EQ(r.exclude(), pad("1,2", 20));
  EXPECT_EQ(r.comment(), pad("EDITED COMMENT", 40));
  EXPECT_EQ(r.date(), today_dtos());
  EXPECT_EQ(records[0].name(), pad("MASTER", 30));
  EXPECT_EQ(records[2].comment(), pad("DEMO USE OF EXCLUDE", 40));
  EXPECT_NE(read_with_python_dbf(pos_table()).find("|EDITED NAME|4353|"), std::string::npos);
}

TEST_F(StationsTest, TableOpenedExclusivelyElsewhereIsNotOpened) {
  make_module();
  platform.tables.close_all();
  ErrorAnswers::install(platform.errors).open = [](const RuntimeError&) { return ErrorReply::skip(); };
  start_other([&](Platform& p) {
    if (!p.tables.use("\\VARNPOS\\VARNPAS.CFG", true)) return 3;
    from_other.send('E');
    return to_other.receive() == 'Q' ? 0 : 4;
  });
  ASSERT_EQ(from_other.receive(), 'E');
  platform.screen.move_cursor(0, 0);
  EXPECT_FALSE(open_password_table(platform, kPos));
  to_other.send('Q');
  EXPECT_EQ(other_exit_status(), 0);
  EXPECT_EQ(row_text(platform.screen, 1), pad("Password file being used exclusively...", 80));
  EXPECT_FALSE(platform.tables.used());
}

}  // namespace
}  // namespace varn::testing
