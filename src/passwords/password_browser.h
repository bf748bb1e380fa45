// PASEDIT: the password browser of a module: the master-password prompt,
// then the browser screen (record panel, grid of every record, key line)
// driven by browser_action until Escape.
#pragma once

#include <string>

#include "platform/keyboard/keyboard.h"

namespace varn {

class Platform;
class Theme;
struct Session;

// directory: the module directory, shown in the prompt and the title.
// Pre: the module's password table is open and current in work area 1
// (open_password_table answered true).
// The table stays open; the caller restores the screen. While the browser
// runs session.signed_in_user holds the name of the master record that let
// the user in (also kept in last_signed_in_user); it is cleared when
// run_password_browser returns. F1 is bound to context_help (the help's hot
// key, when set) before the records are shown, and stays bound afterwards.
void run_password_browser(Platform& platform, const Theme& theme, Session& session,
                          const Keyboard::HotKey& context_help, const std::string& directory);

// The browser screen and the browse, without the prompt: what run_password_browser runs
// once the master password is passed. Returns when browser_action answers 0.
void browse_passwords(Platform& platform, const Theme& theme, const Keyboard::HotKey& context_help,
                      const std::string& directory);

// The browser's title: "[ BROWSE PASSWORDS - " + directory + " ]".
std::string browser_title(const std::string& directory);

}  // namespace varn
