// The install dialogue: offered when the module chosen in the menu has no
// password table in its directory. It asks whether to install passwords
// and for the directory to install them in, and stores that directory.
#pragma once

#include <optional>
#include <string>

#include "main_menu/module_table.h"
#include "platform/platform.h"
#include "platform/screen/screen.h"
#include "session/theme.h"

namespace varn {

// The acceptance check of the directory field: all blanks; or the last
// non-blank character is a backslash and the entry begins with a backslash
// or with a drive letter and a colon ("\VARNPOS\", "C:\VARNPOS\").
bool directory_entry_ok(const std::string& entry);

// Runs the dialogue for module k over the saved menu screen. Returns the
// directory to hand to the password screens, as typed (trailing blanks
// removed), once it is stored in the module table and VARN.DAT. Returns
// nullopt when the user declined or left the field by Escape: the screen
// is then the menu screen again, the cursor off and one Down arrow queued,
// so that the menu comes back on the next module.
std::optional<std::string> install_dialogue(Platform& platform, const Theme& theme,
                                            ModuleTable& modules, int k,
                                            const Screen::Saved& menu_screen);

}  // namespace varn
