// VARNHELP: the context help that F1 runs in every wait state once the
// password browser has bound it. It shows a key summary for the standard
// input screens, then the note the suite's shared help table VARNHELP.DBF
// (in \VARN\, else the current directory; work area 9) holds for the help
// key, and lets the user type or change it in the note editor, in which F1
// opens the manual (SHOWDOC). The first F1 in a new context adds the
// context's record. The caller's screen rows 1-24, colour, cursor position
// and work area come back as they were; row 0 is never touched.
//
// note_editor_action is the note editor's user function: it keeps the line/column
// indicator at row 22, column 68 up to date.
#pragma once

#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/platform.h"
#include "session/session.h"
#include "session/theme.h"
#include "suite/help_table.h"

namespace varn {

// The help table's names, fields and key: suite/help_table.h.

// routine and variable: the wait state's (variable empty when none); line
// is not used.
void run_context_help(Platform& platform, const Theme& theme, const Session& session,
                      const std::string& routine, int line, const std::string& variable);

// The hot-key procedure that runs VARNHELP with the wait state's values.
// The platform, the theme and the session must outlive it.
Keyboard::HotKey help_hot_key(Platform& platform, const Theme& theme, const Session& session);

// HELP_UDF: writes line "/" column, blank-padded or cut to 10, at row 22, column 68 in
// INVERSE2; leaves the colour WHITE. Answers 0.
int note_editor_action(Platform& platform, const Theme& theme, int mode, int line, int column);

}  // namespace varn
