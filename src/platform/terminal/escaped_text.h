// Text for a terminal outside curses (messages on stderr): control bytes
// (C0, DEL, and C1 whether as bytes or as UTF-8 characters) and bytes that
// are no UTF-8 come out as \xNN, so text from outside
// (a settings line, a file name) can never drive the terminal.
#pragma once

#include <string>
#include <string_view>

namespace varn {

std::string escape_controls(std::string_view text);

}  // namespace varn
