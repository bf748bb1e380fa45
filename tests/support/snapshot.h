// Snapshot: what a wait state showed when a test's snapshot key was
// pressed (support/platform_stack.h binds the key): the wait state, the
// screen, and for the program's tests the signed-in user and the current
// record of the work area.
#pragma once

#include <cstdint>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"

namespace varn::testing {

struct Snapshot {
  WaitState wait;
  Screen screen;
  std::string signed_in_user;
  uint32_t recno = 0;
};

}  // namespace varn::testing
