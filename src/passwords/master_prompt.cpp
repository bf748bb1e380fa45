#include "passwords/master_prompt.h"

#include <vector>

#include "passwords/master_password_check.h"
#include "passwords/record_panel.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "session/theme.h"
#include "widgets/form.h"

namespace varn {

std::optional<std::string> master_prompt(Platform& p, const Theme& theme,
                                         const std::string& directory, const std::string& routine) {
  theme.colour(theme.colours.BLUE);
  const Rect box{11, 2, 15, 77};
  p.screen.clear(box);
  p.screen.frame(box, FrameStyle::single);
  theme.colour(theme.colours.GREEN);
  p.screen.say(12, 5, "Module: " + directory);

  theme.colour(theme.colours.WHITE);
  p.tables.go_top();
  p.screen.set_cursor_visible(true);
  std::string theuser(7, ' ');
  p.screen.say(14, 5, "Enter Your Password: ");

  std::vector<FormField> fields{{
      .row = 14,
      .col = 26,
      .value = &theuser,
      .check = [&p](const std::string& typed) { return master_password_matches(p, typed); },
      .masked = true,
      .mask = kPasswordMask,
      .variable = "THEUSER",
  }};

  if (read_form(p.screen, p.keyboard, fields, routine, p.status_indicators) == key::kEscape) {
    p.tone.tone(2432, 3);
    p.tone.tone(4132, 2);
    p.tone.tone(52, 2);
    return std::nullopt;
  }
  std::string name = display_text(p.tables.get("NAME"));
  name.erase(name.find_last_not_of(' ') + 1);
  return name;
}

}  // namespace varn
