#include "platform/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace varn {
namespace {

// Standard input on /dev/null, as under "ssh host prog" without -t or a
// redirect: the terminal is refused with one line, before curses starts.
TEST(NcursesTerminal, RefusesWhenInputIsNoTerminal) {
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(null_fd, 0);
  ASSERT_EQ(::dup2(null_fd, STDIN_FILENO), STDIN_FILENO);
  auto started = NcursesTerminal::start();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(null_fd);
  ASSERT_FALSE(started.is_ok());
  EXPECT_THAT(started.status().message(), ::testing::HasSubstr("must be a terminal"));
  EXPECT_EQ(started.status().message().find('\n'), std::string::npos);
}

}  // namespace
}  // namespace varn
