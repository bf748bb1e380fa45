// Option box (ACHOICE): a list of entries in a rectangle, one per row, the
// current one in the enhanced pair, the others in the standard pair (entries
// that cannot be chosen in the unselected pair). Up/Down one entry (no wrap),
// PgUp/PgDn a window, Home/End and Ctrl PgUp/Ctrl PgDn the first and last
// entry, Ctrl Home/Ctrl End the first and last in the window, and a letter
// the next entry beginning with it (without regard to case, going round)
// move the highlight, passing over entries that cannot be chosen; Enter
// chooses; Escape, Left and Right leave with 0. The cursor is hidden while
// it waits and put back as it was.
//
// initial entry (from 1) and window_row (0-based) say where the highlight
// starts and on which row of the window it is first shown; when fewer
// entries than rows would then fill the window, the window shows the last
// rows' worth of entries instead.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/cell.h"
#include "platform/screen/screen.h"

namespace varn {

struct OptionBox {
  Rect rect;
  std::vector<std::string> items;
  std::vector<bool> selectable;  // empty: every entry may be chosen
  int initial = 1;
  int window_row = 0;
};

// Returns the number of the entry chosen, or 0 (also when no entry may be
// chosen). Hot keys run under the wait state "ACHOICE" with where's line.
int achoice(Screen& screen, Keyboard& keyboard, const OptionBox& box,
            Where where = Where::current());

}  // namespace varn
