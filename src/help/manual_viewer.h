// SHOWDOC: the manual viewer, run by F1 from the note editor of the context
// help. It shows the module's manual (module_name + ".DOC" in the current
// directory) on the full screen as running console text, 512-byte blocks at
// a time (tabs as eight blanks), under a key bar on row 0.
//
// Keys: Home (the start), End (the last 512 bytes), PgUp (back 2048 bytes),
// F1 (the viewer's key summary), F5 (a panel with the chapter menu, built
// once per help call from the manual's TABLE OF CONTENTS, and a find field;
// the search is not case sensitive, from the reading position to the end and
// then from the start), Esc or 300 seconds without a key (close); any other
// key pages on.
//
// The manual is opened for reading only. Paging holds one 512-byte block,
// the chapter list 8000 bytes while it is built, and the search one block of
// a megabyte from which it slices its windows. Every byte reaches the
// terminal through the glyph table.
//
// Closing restores the screen, F1 (bound to the viewer again) and queues
// Left and Right for the note editor; when the stored note is empty and
// nothing was typed into the editor, it queues Esc instead, so the editor
// ends without saving.
#pragma once

#include "help/help_call.h"
#include "platform/platform.h"
#include "session/session.h"
#include "session/theme.h"

namespace varn {

// Pre: the help table is the selected table and stands on the note's record.
void show_manual(Platform& platform, const Theme& theme, const Session& session, HelpCall& call);

// The hot-key procedure that runs SHOWDOC for this help call. All four must
// outlive it.
Keyboard::HotKey showdoc_hot_key(Platform& platform, const Theme& theme, const Session& session,
                                 HelpCall& call);

// True iff the text holds nothing but blanks, tabs, CR and LF (an empty note).
bool empty_text(const std::string& text);

}  // namespace varn
