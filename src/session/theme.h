// Theme: the colour variables, and making one of them (or any colour
// specification) current on the screen.
#pragma once

#include <string>

#include "platform/screen/screen.h"
#include "session/colour_variables.h"

namespace varn {

class Theme {
 public:
  explicit Theme(Screen& screen) : screen_(screen) {}

  ColourVariables colours;

  // Makes a colour specification (a colour variable's value) current.
  void colour(const std::string& spec) const { screen_.set_colour(spec); }

 private:
  Screen& screen_;
};

}  // namespace varn
