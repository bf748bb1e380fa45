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
// shown, not stored; soft breaks (0x8D 0x0A) in stored text are wrap points.
#pragma once

#include <functional>
#include <string>

#include "platform/screen/cell.h"

namespace varn {

class Platform;

struct MemoEdit {
  std::string text;
  Rect rect;
  bool editable = true;
  std::function<int(int mode, int line, int column)> user_function;
  int line_length = 0;  // 0: the window's width less one
  int tab_width = 4;
};

// Returns the edited text (Ctrl W) or the text unchanged (Esc).
std::string memoedit(Platform& platform, const MemoEdit& edit);

}  // namespace varn
