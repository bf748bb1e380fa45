// PtyPeer: the far end of a pseudo-terminal, for tests of the terminal layer
// on a real terminal driver without tmux. The test is the terminal: it reads
// every byte the child writes, types bytes, and changes the window's size
// (the child then gets SIGWINCH) as a terminal emulator would.
//
//   PtyPeer peer(24, 80, {"TERM=xterm-256color"}, [] { ...; return 0; });
//   ASSERT_TRUE(peer.read_until("\033[8;25;80t"));
//   peer.resize(25, 80);
//   peer.type("\033");
//   EXPECT_EQ(peer.wait_exit(), 0);
//   peer.output();    // everything the child wrote
//
// The child runs the function in a forked process (its status is the
// function's result) with LINES and COLUMNS unset and the environment given.
#pragma once

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/pty_child.h"

namespace varn::testing {

class PtyPeer {
 public:
  PtyPeer(int rows, int cols, const std::vector<std::string>& environment,
          const std::function<int()>& child) {
    pid_ = start_on_pty(rows, cols, environment, child, master_);
  }
  ~PtyPeer() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool started() const { return pid_ > 0; }

  // Reads until the output since `from` holds text; false when the timeout
  // passed or the child closed the terminal first.
  bool read_until(std::string_view text, size_t from = 0,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (output_.size() > from && output_.find(text, from) != std::string::npos) return true;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) return false;
    }
  }
  // Reads until the child closes the terminal, then waits for it: its exit
  // status, or -1 when it did not end within the timeout or died of a signal.
  int wait_exit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return -1;
      if (!read_some(static_cast<int>(left.count()))) break;
    }
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    exited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  void type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // The window's new size, as a terminal emulator sets it.
  void resize(int rows, int cols) {
    struct winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  const std::string& output() const { return output_; }

 private:
  // One read; false at the end of the output (or the timeout).
  bool read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    output_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool exited_ = false;
  std::string output_;
};

}  // namespace varn::testing
