// Steps and facts the end-to-end tests share: the demo suite on a session's
// drive, the way from the menu to the POS module's password prompt or into
// its browser, the terminal as the program gives it back, and the date the
// real clock shows.
//
// Needs the compile definitions VARN_SOURCE_DIR and VARN_BINARY_DIR.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "support/tmux_session.h"

namespace varn::testing {

// Fills dir with the demo suite as varnpas-demo-suite builds it, with the
// source tree's manual; false when the tool fails.
inline bool make_demo_suite(const std::filesystem::path& dir) {
  const std::string maker = std::string(VARN_BINARY_DIR) + "/varnpas-demo-suite --manual '" +
                            VARN_SOURCE_DIR + "/demo/VARNPAS.DOC'";
  return std::system((maker + " '" + dir.string() + "'").c_str()) == 0;
}

// Starts the program and goes from its menu to the POS module's password
// prompt: chooses POS, answers Y at the install prompt and takes the
// directory offered.
inline ::testing::AssertionResult start_at_pos_password_prompt(TmuxSession& t) {
  std::string missing;
  auto shown = [&](const char* text) {
    if (t.wait_for(text)) return true;
    missing = text;
    return false;
  };
  t.start();
  if (shown("VARN Menu")) {
    t.keys({"Down", "Down", "Enter"});
    if (shown("Install?  (Y/N)")) {
      t.keys({"Y"});
      if (shown("Enter Drive/Directory/Location: \\VARNPOS\\")) {
        t.keys({"Enter"});
        shown("Enter Your Password:");
      }
    }
  }
  if (!missing.empty()) return ::testing::AssertionFailure() << "no \"" << missing << "\" on\n" << t.screen();
  return ::testing::AssertionSuccess();
}

// Starts the program and signs in to the POS module, whose password table
// is there already: chooses POS, types the master password and waits for
// the browser.
inline ::testing::AssertionResult sign_in_to_pos(TmuxSession& t, const std::string& master = "VARN") {
  t.start();
  if (!t.wait_for("VARN Menu")) return ::testing::AssertionFailure() << "no menu on\n" << t.screen();
  t.keys({"Down", "Down", "Enter"});
  if (!t.wait_for("Enter Your Password:"))
    return ::testing::AssertionFailure() << "no password prompt on\n" << t.screen();
  t.type(master);
  if (!t.wait_for("Enter Your Password: " + std::string(master.size(), '*')))
    return ::testing::AssertionFailure() << "the password not shown masked on\n" << t.screen();
  t.keys({"Enter"});
  if (!t.wait_for("[ BROWSE PASSWORDS - \\VARNPOS\\ ]"))
    return ::testing::AssertionFailure() << "no browser on\n" << t.screen();
  return ::testing::AssertionSuccess();
}

// The program ended with status 0 and gave the terminal back: the shell's
// prompt, no alternate screen, the cursor shown, mouse reports off, and the
// line discipline's canonical mode and echo.
inline void expect_terminal_given_back(TmuxSession& t) {
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  const std::string modes = t.terminal_modes();
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
}

// Today as YYYY-MM-DD on the real clock, as the independent readers print
// dates.
inline std::string today_iso() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace varn::testing
