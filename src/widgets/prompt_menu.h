// Prompt menu (@ ... PROMPT ... MENU TO): texts placed at screen positions,
// one highlighted in the enhanced pair. The arrow keys move among them (no
// wrap), Home and End go to the first and last, Enter chooses, typing the
// first letter of a prompt chooses it at once. Escape gives 0.
#pragma once

#include <string>
#include <vector>

#include "platform/errors/runtime_error.h"
#include "platform/keyboard/keyboard.h"
#include "platform/screen/screen.h"

namespace varn {

struct Prompt {
  int row = 0, col = 0;
  std::string text;
};

// routine, variable and where's line: the wait state told to the hot-key
// service. initial (from 1) is the prompt highlighted first. Returns the
// number of the prompt chosen, in the order given, or 0.
int menu_to(Screen& screen, Keyboard& keyboard, const std::vector<Prompt>& prompts, int initial,
            const std::string& routine, const std::string& variable,
            Where where = Where::current());

}  // namespace varn
