// The widgets' tests: a widget on the screen and the keyboard alone
// (WidgetStack), or, for the table browse, on a platform's tables on a
// temporary drive; a colour whose standard, enhanced and unselected
// attributes all differ, so that each shows in a test.
//
// Keys are scripted a millisecond apart, so that no more than one is ever
// waiting: the 15-key type-ahead ring never overflows, and a service that
// looks for waiting keys (the browse's idle call) sees the keyboard as a
// user's typing leaves it. The snapshot key records what a wait state
// looks like in the middle of a read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/screen/screen_text.h"
#include "support/on_temp_drive.h"
#include "support/platform_stack.h"
#include "support/snapshot.h"
#include "support/widget_stack.h"

namespace varn::testing {

// Stack gives screen, keyboard, type() and bind_snapshot_key().
template <typename Stack>
class InputTestOn : public ::testing::Test, protected Stack {
 protected:
  InputTestOn() {
    this->screen.set_colour("W/N,N/W,N,N,W+/B");
    this->bind_snapshot_key([this](const WaitState& wait) {
      snapshots.push_back({wait, this->screen});
    });
  }

  std::string attrs(int row, int col0, int col1) const {
    return attr_hex(this->screen, row, col0, col1);
  }
  Attribute standard() const { return this->screen.colour().standard(); }
  Attribute enhanced() const { return this->screen.colour().enhanced(); }
  Attribute unselected() const { return this->screen.colour().unselected(); }

  std::vector<Snapshot> snapshots;
};

using InputTest = InputTestOn<WidgetStack>;

// The table browse reads its rows from a platform's tables, on a drive.
struct TablesStack : OnTempDrive<PlatformStack> {
  Screen& screen = platform.screen;
  Keyboard& keyboard = platform.keyboard;
};

}  // namespace varn::testing
