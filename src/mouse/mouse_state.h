// MouseState: what the mouse adapter keeps for the whole run of the program.
// The countdowns start at 10 once, when the program starts, and only the
// event routine changes them; switching the adapter off and on keeps them.
// The program's wiring holds one for the whole run (Program::mouse).
#pragma once

#include <cstdint>
#include <optional>

namespace varn {

struct MouseState {
  // Movement events left, with that axis dominant, before an arrow is made.
  uint8_t vertical_countdown = 10;
  uint8_t horizontal_countdown = 10;

  // The cell of the last motion report since the driver was reset: the
  // motion counters count from there. None after a reset, so that the first
  // motion report only sets the starting position.
  struct Cell {
    int col = 0, row = 0;
  };
  std::optional<Cell> last_motion;

  // True while the event routine is installed (M_SET_ON succeeded and no
  // M_SET_OFF since).
  bool installed = false;
};

}  // namespace varn
