#include "screen_conventions/screen_utilities.h"

namespace varn {

std::string PAD(std::string_view STRING, int LENGTH) {
  if (LENGTH <= 0) return {};
  std::string out(STRING.substr(0, static_cast<size_t>(LENGTH)));
  out.resize(static_cast<size_t>(LENGTH), ' ');
  return out;
}

std::string CENTER1(Program& program, std::string_view THESTRING, int PARM) {
  // Integer division truncates toward zero, as INT() does. A text longer
  // than the row would start left of column 0: it is shown from column 0,
  // cut to the row's 80 characters.
  if (THESTRING.size() > 80) {
    program.platform.screen.say(PARM, 0, THESTRING.substr(0, 80));
    return {};
  }
  const int col = (80 - static_cast<int>(THESTRING.size())) / 2;
  program.platform.screen.say(PARM, col, THESTRING);
  return {};
}

std::string TTONE(Program& program, int TN, double DUR) {
  program.platform.tone.tone(TN, DUR);
  return {};
}

}  // namespace varn
