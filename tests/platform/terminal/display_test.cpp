#include "platform/terminal/display.h"

#include <gtest/gtest.h>

#include "platform/clock/fake_clock.h"
#include "platform/terminal/headless_terminal.h"

namespace varn {
namespace {

using namespace std::chrono_literals;

struct DisplayTest : ::testing::Test {
  FakeClock clock;
  HeadlessTerminal term{clock};
  Screen screen;
  Display display{screen, term, clock};
  DisplayTest() {
    screen.set_observer([this] { display.changed(); });
  }
};

TEST_F(DisplayTest, PresentShowsOnlyAChangedScreen) {
  display.present();
  EXPECT_EQ(term.presents(), 1);
  display.present();
  EXPECT_EQ(term.presents(), 1);
  screen.say(0, 0, "x");
  display.present();
  EXPECT_EQ(term.presents(), 2);
}

TEST_F(DisplayTest, ChangesAreShownAtMostOncePerFrame) {
  display.present();
  // A million changes within one frame: never shown until the frame ends.
  for (int i = 0; i < 1000000; ++i) screen.say(0, 0, i % 2 ? "a" : "b");
  EXPECT_EQ(term.presents(), 1);
  // Changes spread over a second: one present per frame, about 60.
  for (int i = 0; i < 60000; ++i) {
    clock.advance(std::chrono::nanoseconds(1s) / 60000);
    screen.say(0, 0, i % 2 ? "a" : "b");
  }
  EXPECT_GE(term.presents(), 50);
  EXPECT_LE(term.presents(), 61);
  // What was last drawn shows at the next wait.
  screen.say(1, 0, "last");
  display.present();
  EXPECT_EQ(term.frame().at(1, 0).glyph, 'l');
}

}  // namespace
}  // namespace varn
