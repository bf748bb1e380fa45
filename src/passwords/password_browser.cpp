#include "passwords/password_browser.h"

#include <vector>

#include "passwords/browser_action.h"
#include "passwords/master_prompt.h"
#include "passwords/record_panel.h"
#include "platform/keyboard/key_codes.h"
#include "screen_layout/screen_utilities.h"
#include "session/program.h"
#include "widgets/table_browse.h"
#include "widgets/work_area_rows.h"

namespace varn {

namespace {

constexpr std::string_view kKeyLine =
    "Esc (Exit)   F1 (Help)   F2 (Edit)   Ctrl N (Add)   Ctrl U (Delete)";

// Clears the signed-in name however the browser is left (a break included).
class SignedIn {
 public:
  SignedIn(Program& program, std::string name) : program_(program) {
    program_.session.signed_in_user = name;
    program_.session.last_signed_in_user = std::move(name);
  }
  ~SignedIn() { program_.session.signed_in_user.clear(); }
  SignedIn(const SignedIn&) = delete;
  SignedIn& operator=(const SignedIn&) = delete;

 private:
  Program& program_;
};

}  // namespace

std::string browser_title(const std::string& directory) {
  return "[ BROWSE PASSWORDS - " + directory + " ]";
}

void run_password_browser(Program& program, const std::string& directory) {
  Routine routine(program.platform.routines, "PASEDIT");
  const std::optional<std::string> user = master_prompt(program, directory, "PASEDIT");
  if (!user) return;
  SignedIn signed_in(program, *user);
  browse_passwords(program, directory);
}

void browse_passwords(Program& program, const std::string& directory) {
  Platform& p = program.platform;
  std::vector<std::string> arrtemp;
  for (int i = 0; i < p.tables.field_count(); ++i) arrtemp.push_back(p.tables.field(i).name);

  program.theme.colour(program.theme.colours.BLUE);
  p.screen.clear({1, 0, 24, 79});
  p.screen.frame({1, 0, 7, 79}, FrameStyle::double_line);
  p.screen.frame({8, 0, 23, 79}, FrameStyle::double_line);

  program.theme.colour(program.theme.colours.INVERSE);
  say_centred(program.platform.screen, browser_title(directory), 1);

  program.theme.colour(program.theme.colours.INVERSE1);
  p.screen.say(22, 1, std::string(78, ' '));
  p.screen.say(22, 1, kKeyLine);

  program.theme.colour(program.theme.colours.GREEN);
  write_panel_captions(program);

  p.tables.go_top();
  program.theme.colour(program.theme.colours.YELLOW);
  write_panel_values(program);

  program.theme.colour(program.theme.colours.WHITE);
  if (program.context_help) p.keyboard.bind(key::kF1, program.context_help);

  TableBrowse browse;
  browse.rect = {9, 1, 21, 78};
  browse.columns = std::move(arrtemp);
  browse.user_function = [&program](int mode, int column) {
    return browser_action(program, mode, column);
  };
  WorkAreaRows rows(p.tables);
  dbedit(p.screen, p.keyboard, rows, browse);
}

}  // namespace varn
