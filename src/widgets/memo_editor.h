// Memo editor (MEMOEDIT): edits a text in a window with word wrap at the
// line length, tab width, insert/overwrite, the movement keys (arrows,
// Home/End, PgUp/PgDn, Ctrl Home/Ctrl End, Ctrl PgUp/Ctrl PgDn), Ctrl Y
// (delete line), Ctrl W (save and end), Esc (end, text unchanged, no
// question). Hot keys run under the wait state "MEMOEDIT".
//
// The user function is called with (mode, line from 1, column from 0) when
// the editor starts (mode 3), when it falls idle after a key it handled
// (mode 0), and before each key it does not handle itself (mode 1 or 2);
// answering 0 lets the editor act as without a user function.
//
// Stored text keeps the line breaks the user typed (CR LF); word wrap is
// shown, not stored; soft breaks (0x8D 0x0A) in stored text are wrap points:
// they are dropped from an edited text (a blank standing in where the break
// joined two words). Tabs in the text are shown as blanks to the next tab
// stop; Tab inserts blanks up to it.
//
// The user function's answer: 0 the default action, 32 ignore the key, 33
// insert the key as text, 1-31 act as for that key code instead.
//
// Line and column are those of the text as shown: the wrapped line from 1,
// the column in it from 0.
#pragma once

#include <functional>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/screen/cell.h"
#include "platform/screen/screen.h"

namespace varn {

// Why the user function is called (its first argument).
struct MemoMode {
  enum : int { idle = 0, unaltered = 1, altered = 2, start = 3 };
};
// What the user function answers, besides a key code 1-31 to act on instead.
struct MemoAnswer {
  enum : int { default_action = 0, ignore_key = 32, insert_key = 33 };
};

struct MemoEdit {
  std::string text;
  Rect rect;
  bool editable = true;
  std::function<int(int mode, int line, int column)> user_function;
  int line_length = 0;  // 0: the window's width less one
  int tab_width = 4;
  // When set, kept up to date while the editor runs: whether anything has
  // been typed into the text (so that a hot key's procedure can tell).
  bool* changed = nullptr;
};

// Returns the edited text (Ctrl W) or the text unchanged (Esc).
std::string memoedit(Screen& screen, Keyboard& keyboard, const MemoEdit& edit);

}  // namespace varn
