#include "screen_layout/screen_utilities.h"

#include "platform/values/ascii_text.h"

namespace varn {

std::string pad_right(std::string_view text, int length) { return padded(text, length); }

void say_centred(Screen& screen, std::string_view text, int row) {
  // Integer division truncates toward zero, as INT() does. A text longer
  // than the row would start left of column 0: it is shown from column 0,
  // cut to the row's 80 characters.
  if (text.size() > 80) {
    screen.say(row, 0, text.substr(0, 80));
    return;
  }
  const int col = (80 - static_cast<int>(text.size())) / 2;
  screen.say(row, col, text);
}

void sound_tone(ToneGenerator& tone, int hz, double ticks) {
  tone.tone(hz, ticks);
}

}  // namespace varn
