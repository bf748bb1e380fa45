// The input services' tests: the shared stack's platform, without the
// program, on a temporary drive, with a colour whose standard, enhanced and
// unselected attributes all differ, so that each shows in a test.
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

namespace varn::testing {

class InputTest : public ::testing::Test, protected OnTempDrive<PlatformStack> {
 protected:
  InputTest() {
    platform.screen.set_colour("W/N,N/W,N,N,W+/B");
    bind_snapshot_key([this](const WaitState& wait) {
      snapshots.push_back({wait, platform.screen});
    });
  }

  const Screen& screen() const { return platform.screen; }
  std::string attrs(int row, int col0, int col1) const {
    return attr_hex(platform.screen, row, col0, col1);
  }
  Attribute standard() const { return platform.screen.colour().standard(); }
  Attribute enhanced() const { return platform.screen.colour().enhanced(); }
  Attribute unselected() const { return platform.screen.colour().unselected(); }

  std::vector<Snapshot> snapshots;
};

}  // namespace varn::testing
