#include "screen_layout/screen_utilities.h"

#include "platform/values/ascii_text.h"

namespace varn {

std::string pad_right(std::string_view text, int length) { return padded(text, length); }

void say_centred(Program& program, std::string_view text, int row) {
  // Integer division truncates toward zero, as INT() does. A text longer
  // than the row would start left of column 0: it is shown from column 0,
  // cut to the row's 80 characters.
  if (text.size() > 80) {
    program.platform.screen.say(row, 0, text.substr(0, 80));
    return;
  }
  const int col = (80 - static_cast<int>(text.size())) / 2;
  program.platform.screen.say(row, col, text);
}

void sound_tone(Program& program, int hz, double ticks) {
  program.platform.tone.tone(hz, ticks);
}

}  // namespace varn
