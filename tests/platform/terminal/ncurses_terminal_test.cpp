#include "platform/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "platform/keyboard/key_codes.h"
#include "support/pty_peer.h"

namespace varn {
namespace {

using testing::PtyPeer;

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

// The child of a PtyPeer: the terminal taken over, a screen shown, and
// given back when Escape comes.
int show_until_escape() {
  auto started = NcursesTerminal::start();
  if (!started.is_ok()) return 2;
  NcursesTerminal& term = **started;
  Screen screen;
  screen.say(0, 0, "READY");
  term.present(screen);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline && !term.hangup_requested()) {
    const auto e = term.poll(deadline);
    const auto* k = e ? std::get_if<KeyInput>(&*e) : nullptr;
    if (k != nullptr && k->code == key::kEscape) break;
  }
  term.restore();
  return 0;
}

// An 80x24 terminal that honours the window operation is asked once to grow,
// shows the screen once it has, and gets its old size back at the end, the
// cursor then on its bottom row after a line break.
TEST(NcursesTerminal, AnXtermOf80x24IsAskedToGrowAndGivenItsSizeBack) {
  PtyPeer peer(24, 80, {"TERM=xterm-256color", "LANG=C.UTF-8"}, show_until_escape);
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(peer.read_until("\033[8;25;80t")) << peer.output();
  ASSERT_TRUE(peer.read_until("needs 80x25, now 80x24")) << peer.output();
  EXPECT_TRUE(peer.read_until("resize -s 25 80")) << peer.output();
  const size_t grown = peer.output().size();
  peer.resize(25, 80);
  ASSERT_TRUE(peer.read_until("READY", grown)) << peer.output();
  peer.type("\033");
  EXPECT_EQ(peer.wait_exit(), 0);
  const std::string after = peer.output().substr(grown);
  EXPECT_EQ(after.find("\033[8;25;80t"), std::string::npos) << "asked once only";
  // (The terminal driver turns the line break into CR LF.)
  EXPECT_NE(after.find("\033[8;24;80t\033[24;1H\r"), std::string::npos) << after;
  EXPECT_EQ(after.back(), '\n') << after;
}

// A terminal wide enough but too low is asked to grow in height only.
TEST(NcursesTerminal, OnlyTheSideTooSmallIsAskedToGrow) {
  PtyPeer peer(20, 132, {"TERM=xterm-256color", "LANG=C.UTF-8"}, show_until_escape);
  ASSERT_TRUE(peer.started());
  ASSERT_TRUE(peer.read_until("needs 80x25, now 132x20")) << peer.output();
  EXPECT_NE(peer.output().find("\033[8;25;132t"), std::string::npos) << peer.output();
  peer.type("\033");
  EXPECT_EQ(peer.wait_exit(), 0);
}

// Where the terminal cannot grow on request (a multiplexer, the console) it
// is not asked; the notice stands until the user enlarges it, and only
// Escape gets through meanwhile.
TEST(NcursesTerminal, TerminalsThatDoNotGrowOnRequestAreNotAsked) {
  for (const char* term : {"TERM=tmux-256color", "TERM=linux"}) {
    SCOPED_TRACE(term);
    PtyPeer peer(24, 80, {term, "LANG=C.UTF-8"}, show_until_escape);
    ASSERT_TRUE(peer.started());
    ASSERT_TRUE(peer.read_until("Enlarge the terminal window (Esc still works).")) << peer.output();
    peer.type("x");
    peer.type("\033");
    EXPECT_EQ(peer.wait_exit(), 0);
    EXPECT_EQ(peer.output().find("\033[8;25;80t"), std::string::npos) << peer.output();
    EXPECT_EQ(peer.output().find("resize -s"), std::string::npos) << peer.output();
    EXPECT_EQ(peer.output().find("READY"), std::string::npos) << peer.output();
  }
}

// Outside UTF-8 the frames are drawn with the terminal's line drawing where
// terminfo has it (double lines as single ones), the blocks as ASCII.
TEST(NcursesTerminal, FramesInTheTerminalsLineDrawingOutsideUtf8) {
  struct Case {
    const char* term;
    const char* frame;  // the top row as sent
  };
  for (const Case& c : {Case{"TERM=xterm-256color", "\033(0lqqkx\033(B"},
                        Case{"TERM=vt100", "\x0elqqkx\x0f"}, Case{"TERM=sun", "+--+|#"}}) {
    SCOPED_TRACE(c.term);
    PtyPeer peer(25, 80, {c.term, "LC_ALL=C"}, [] {
      auto started = NcursesTerminal::start();
      if (!started.is_ok()) return 2;
      Screen screen;
      screen.frame({2, 0, 4, 3}, FrameStyle::double_line);
      screen.frame({2, 10, 4, 13}, FrameStyle::single);
      // A top row in one run: the double frame's corners and lines, the
      // single frame's bar, a full block.
      screen.say(0, 0, "\xC9\xCD\xCD\xBB\xB3\xDB");
      screen.say(1, 0, "READY");
      (*started)->present(screen);
      (*started)->restore();
      return 0;
    });
    ASSERT_TRUE(peer.started());
    EXPECT_EQ(peer.wait_exit(), 0);
    // The colour settings between the characters left out.
    const std::string sent = std::regex_replace(peer.output(), std::regex("\033\\[[0-9;]*m"), "");
    EXPECT_NE(sent.find(c.frame), std::string::npos) << sent;
    EXPECT_NE(sent.find("READY"), std::string::npos) << sent;
  }
}

// The colours as the terminal is told them: PC order turned into the
// terminal's, bright foregrounds as such with 16 colours and bold with 8,
// bit 7 blink, each setting from the normal attributes.
TEST(NcursesTerminal, AttributesAsTheTerminalIsToldThem) {
  struct Case {
    const char* term;
    const char* yellow_on_blue;   // 0x1E
    const char* blinking_red;     // 0x84: red on black, blinking
  };
  for (const Case& c :
       {Case{"TERM=xterm-256color", "\033(B\033[m\033[93m\033[44mAB", "\033(B\033[m\033[5m\033[31m\033[40mCD"},
        Case{"TERM=xterm", "\033(B\033[m\033[1m\033[33m\033[44mAB", "\033(B\033[m\033[5m\033[31m\033[40mCD"}}) {
    SCOPED_TRACE(c.term);
    PtyPeer peer(25, 80, {c.term, "LANG=C.UTF-8"}, [] {
      auto started = NcursesTerminal::start();
      if (!started.is_ok()) return 2;
      Screen screen;
      screen.say_attr(3, 10, "AB", 0x1E);
      screen.say_attr(3, 40, "CD", 0x84);
      (*started)->present(screen);
      (*started)->restore();
      return 0;
    });
    ASSERT_TRUE(peer.started());
    EXPECT_EQ(peer.wait_exit(), 0);
    EXPECT_NE(peer.output().find(c.yellow_on_blue), std::string::npos) << peer.output();
    EXPECT_NE(peer.output().find(c.blinking_red), std::string::npos) << peer.output();
  }
}

}  // namespace
}  // namespace varn
