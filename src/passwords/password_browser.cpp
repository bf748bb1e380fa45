#include "passwords/password_browser.h"

#include <vector>

#include "passwords/browser_action.h"
#include "passwords/master_prompt.h"
#include "passwords/record_panel.h"
#include "platform/keyboard/key_codes.h"
#include "platform/platform.h"
#include "screen_layout/screen_utilities.h"
#include "session/session.h"
#include "session/theme.h"
#include "widgets/table_browse.h"
#include "widgets/work_area_rows.h"

namespace varn {

namespace {

constexpr std::string_view kKeyLine =
    "Esc (Exit)   F1 (Help)   F2 (Edit)   Ctrl N (Add)   Ctrl U (Delete)";

// Clears the signed-in name however the browser is left (a break included).
class SignedIn {
 public:
  SignedIn(Session& session, std::string name) : session_(session) {
    session_.signed_in_user = name;
    session_.last_signed_in_user = std::move(name);
  }
  ~SignedIn() { session_.signed_in_user.clear(); }
  SignedIn(const SignedIn&) = delete;
  SignedIn& operator=(const SignedIn&) = delete;

 private:
  Session& session_;
};

}  // namespace

std::string browser_title(const std::string& directory) {
  return "[ BROWSE PASSWORDS - " + directory + " ]";
}

void run_password_browser(Platform& platform, const Theme& theme, Session& session,
                          const Keyboard::HotKey& context_help, const std::string& directory) {
  Routine routine(platform.routines, "PASEDIT");
  const std::optional<std::string> user = master_prompt(platform, theme, directory, "PASEDIT");
  if (!user) return;
  SignedIn signed_in(session, *user);
  browse_passwords(platform, theme, context_help, directory);
}

void browse_passwords(Platform& p, const Theme& theme, const Keyboard::HotKey& context_help,
                      const std::string& directory) {
  std::vector<std::string> arrtemp;
  for (int i = 0; i < p.tables.field_count(); ++i) arrtemp.push_back(p.tables.field(i).name);

  theme.colour(theme.colours.BLUE);
  p.screen.clear({1, 0, 24, 79});
  p.screen.frame({1, 0, 7, 79}, FrameStyle::double_line);
  p.screen.frame({8, 0, 23, 79}, FrameStyle::double_line);

  theme.colour(theme.colours.INVERSE);
  say_centred(p.screen, browser_title(directory), 1);

  theme.colour(theme.colours.INVERSE1);
  p.screen.say(22, 1, std::string(78, ' '));
  p.screen.say(22, 1, kKeyLine);

  theme.colour(theme.colours.GREEN);
  write_panel_captions(p);

  p.tables.go_top();
  theme.colour(theme.colours.YELLOW);
  write_panel_values(p);

  theme.colour(theme.colours.WHITE);
  if (context_help) p.keyboard.bind(key::kF1, context_help);

  TableBrowse browse;
  browse.rect = {9, 1, 21, 78};
  browse.columns = std::move(arrtemp);
  browse.user_function = [&p, &theme](int mode, int column) {
    return browser_action(p, theme, mode, column);
  };
  WorkAreaRows rows(p.tables);
  dbedit(p.screen, p.keyboard, rows, browse);
}

}  // namespace varn
