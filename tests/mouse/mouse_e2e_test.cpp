// The mouse in a real terminal: SGR reports from tmux drive the built
// program through the keys the adapter makes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/tmux_session.h"

namespace varn {
namespace {

using testing::TmuxSession;

// An SGR mouse report at a cell counted from 1, as xterm sends it: b 0 left,
// 2 right, 35 motion without a button; M for a press or motion, m a release.
std::string sgr(int b, int col, int row, char final = 'M') {
  return "\x1b[<" + std::to_string(b) + ";" + std::to_string(col) + ";" + std::to_string(row) + final;
}

TEST(MouseEndToEnd, MotionMovesTheMenuAClickChoosesARightClickLeaves) {
  ASSERT_TRUE(std::filesystem::exists(TmuxSession::program())) << "build varnpas first";
  TmuxSession t;
  ASSERT_TRUE(t.ready());
  t.start();
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE"));
  ASSERT_TRUE(t.wait_for("Esc (Exit)"));
  EXPECT_EQ(t.display("#{mouse_any_flag} #{mouse_sgr_flag}"), "1 1") << "any-motion SGR reporting";

  // Eleven motion reports down one row each: the first sets the start, the
  // tenth movement makes one Down arrow.
  std::string reports;
  for (int row = 5; row <= 15; ++row) reports += sgr(35, 10, row);
  t.send_bytes(reports);
  // A left click (press and release) chooses the highlighted module.
  t.send_bytes(sgr(0, 10, 15) + sgr(0, 10, 15, 'm'));
  ASSERT_TRUE(t.wait_for("Passwords Not Installed In: Inventory, Purchasing, Receiving"))
      << t.screen();

  // A right click is Escape: the install prompt is declined, then the menu is left.
  t.send_bytes(sgr(2, 10, 15) + sgr(2, 10, 15, 'm'));
  ASSERT_TRUE(t.wait_until_gone("Install?"));
  t.send_bytes(sgr(2, 10, 15) + sgr(2, 10, 15, 'm'));
  EXPECT_EQ(t.wait_for_exit(), 0);
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt));
  EXPECT_EQ(t.display("#{mouse_any_flag}"), "0") << "mouse reporting off after the program";
}

}  // namespace
}  // namespace varn
