/*
 * Leads from a yes/no question to a directory in two steps, inside one box drawn over the menu.
 * The directory known so far fills the field, the form checks the entry with directory_entry_ok,
 * and the trimmed text goes to the module table before it is returned. Leaving at either step runs
 * decline, before anything is stored.
 */
#include "main_menu/install_dialogue.h"

#include <vector>

#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"
#include "screen_layout/screen_utilities.h"
#include "widgets/form.h"
#include "widgets/prompt_menu.h"

namespace varn {

namespace {

bool drive_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void decline(Platform& p, const Screen::Saved& menu_screen) {
  p.screen.restore(menu_screen);
  p.screen.set_cursor_visible(false);
  p.keyboard.queue({key::kDown});
}

}  // namespace

bool directory_entry_ok(const std::string& entry) {
  const std::string_view trimmed = trim_right_blanks(entry);
  // An all-blank entry has to leave here, since back() and front() below need at least one
  // character.
  if (trimmed.empty()) return true;
  // The main routine joins the table's name straight to the directory: "C:\VARNPOS\" gives
  // "C:\VARNPOS\VARNPAS.CFG", while without the last backslash it would be
  // "C:\VARNPOSVARNPAS.CFG".
  if (trimmed.back() != '\\') return false;
  // The prompt and its example offer a drive letter, and the paths take
  // one, so "C:\VARNPOS\" is as good as "\VARNPOS\".
  return trimmed.front() == '\\' ||
         (trimmed.size() >= 2 && drive_letter(trimmed[0]) && trimmed[1] == ':');
}

std::optional<std::string> install_dialogue(Platform& p, const Theme& theme, ModuleTable& modules,
                                            int k, const Screen::Saved& menu_screen) {
  Screen& s = p.screen;
  const ColourVariables& c = theme.colours;

  theme.colour(c.BLUE);
  s.clear({12, 1, 16, 78});
  s.frame({12, 1, 16, 78}, FrameStyle::double_line);
  theme.colour(c.WHITE);
  s.say(13, 5, "Passwords Not Installed In: ");
  theme.colour(c.WBLINK);
  s.say_here(modules.title(k));
  theme.colour(c.WHITE);
  s.set_cursor_visible(true);
  s.say(15, 5, "Install?  (Y/N)");

  const int X = menu_to(p.screen, p.keyboard, {{15, 16, "Y"}, {15, 18, "N"}}, 1, "VARNPAS", "X");
  if (X != 1) {
    decline(p, menu_screen);
    return std::nullopt;
  }

  theme.colour(c.GREEN);
  s.say(14, 5, "(ie: C:\\VARNPOS\\)");
  theme.colour(c.WHITE);
  const Value& directory = modules.directory(k);
  std::string directory_typed =
      pad_right(ascii_upper(is_text(directory) ? std::get<std::string>(directory) : ""), 60);
  // These 32 characters from column 5 cover the question on this row and end just before the field
  // at column 37.
  s.say(15, 5, "Enter Drive/Directory/Location: ");
  std::vector<FormField> fields{{.row = 15,
                                  .col = 37,
                                  .value = &directory_typed,
                                  .picture = "@S32",
                                  .check = directory_entry_ok,
                                  .variable = "XTEMP4"}};
  read_form(p.screen, p.keyboard, fields, "VARNPAS", p.status_indicators);
  if (p.keyboard.last_key() == key::kEscape) {
    decline(p, menu_screen);
    return std::nullopt;
  }

  // The padding has to go before the table's name is joined on; an all-blank entry becomes empty
  // text and is stored as such.
  directory_typed = std::string(trim_right_blanks(directory_typed));
  // When the rewrite of VARN.DAT is given up after an error, the directory is still returned.
  modules.store_directory(p, k, directory_typed);
  return directory_typed;
}

}  // namespace varn
