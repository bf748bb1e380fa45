// Quit: thrown by the printer prompt's Quit once the mouse adapter is off.
// The main routine ends the program on it at once, with exit status 0,
// leaving the screen as it stands; nothing below the main routine catches it.
#pragma once

namespace varn {

struct Quit {};

}  // namespace varn
