// start_on_pty: a function run in a forked process on a new pseudo-terminal,
// as a program started in a terminal emulator's window of rows x cols: the
// size is the terminal's own, LINES and COLUMNS are unset (they would fix
// the size), and so are TMUX and STY (the program is not inside tmux or
// screen, whatever ran the tests). The far end is the caller's: PtyPeer's
// for the terminal's tests, PtyProgram's for the benchmarks.
#pragma once

#include <pty.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace varn::testing {

// Starts child (its result is the exit status) with environment's
// "NAME=value" entries added, in directory when one is given (status 127
// when it cannot be entered). Returns the child's pid, -1 when there is
// none; master is the far end's descriptor.
inline pid_t start_on_pty(int rows, int cols, const std::vector<std::string>& environment,
                          const std::function<int()>& child, int& master,
                          const std::filesystem::path& directory = {}) {
  struct winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(cols);
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    ::unsetenv("TMUX");
    ::unsetenv("STY");
    for (const std::string& e : environment) ::putenv(const_cast<char*>(e.c_str()));
    ::_exit(child());
  }
  return pid;
}

}  // namespace varn::testing
