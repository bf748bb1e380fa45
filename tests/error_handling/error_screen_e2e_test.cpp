// A fatal run-time error in a real terminal: a module directory that does
// not exist, answered Y at the install prompt, makes creating the password
// table fail.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tmux_session.h"

namespace varn {
namespace {

using testing::TmuxSession;

// "Date: MM/DD/YY Time: HH:MM:SS ** Error: " with digits where the letters are.
bool starts_with_date_and_time(const std::string& line) {
  const std::string form = "Date: 99/99/99 Time: 99:99:99 ** Error: ";
  // Checked first so that line[i] stays in range; a log that is too short gives false.
  if (line.size() < form.size()) return false;
  for (size_t i = 0; i < form.size(); ++i) {
    // A 9 in the form takes one digit, any other character must match itself: 03/14/25 passes, a
    // blank in place of the first 0 does not.
    if (form[i] == '9' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != form[i])
      return false;
  }
  return true;
}

// The pane's row that holds text, from text on, trailing frame and blanks cut.
std::string row_from(const std::string& screen, const std::string& text) {
  const size_t at = screen.find(text);
  if (at == std::string::npos) return {};
  // On a last row without a newline find gives npos, and the large count that results makes substr
  // take everything to the end.
  std::string row = screen.substr(at, screen.find('\n', at) - at);
  const size_t frame = row.rfind("║");
  if (frame != std::string::npos) row.erase(frame);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

TEST(ErrorScreenEndToEnd, AMissingModuleDirectoryEndsTheProgramThroughTheErrorScreen) {
  ASSERT_TRUE(std::filesystem::exists(TmuxSession::program())) << "build varnpas first";
  TmuxSession t;
  ASSERT_TRUE(t.ready());
  t.start();
  // Waits for each prompt before sending keys, so that they reach the field they are meant for.
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE"));
  ASSERT_TRUE(t.wait_for("Esc (Exit)"));
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("Install?  (Y/N)"));
  t.type("Y");
  ASSERT_TRUE(t.wait_for("Enter Drive/Directory/Location:"));
  t.keys({"C-y"});
  t.type("\\VARNX\\");
  t.keys({"Enter"});

  ASSERT_TRUE(t.wait_for("*** An unrecoverable error has occurred! ***")) << t.screen();
  ASSERT_TRUE(t.wait_for("Press any key to continue... <BREAK>"));
  const std::string screen = t.screen();
  EXPECT_NE(screen.find("Creating Error File: VARNERR.TXT"), std::string::npos) << screen;
  const std::string shown = row_from(screen, "Error: Proc ");
  EXPECT_EQ(shown.rfind("Error: Proc FOPENPAS line ", 0), 0u) << screen;
  // The line number stands between the two parts checked and is left open, as this test cannot
  // know it.
  const std::string tail = ", open error \\VARNX\\VARNPAS.CFG (2)";
  ASSERT_GT(shown.size(), tail.size());
  EXPECT_EQ(shown.substr(shown.size() - tail.size()), tail) << screen;

  const std::string log = testing::read_bytes(t.directory() / "VARNERR.TXT");
  EXPECT_TRUE(starts_with_date_and_time(log)) << log;
  const std::string prefix = "Date: 99/99/99 Time: 99:99:99 ** ";
  // Only the length of prefix is used, to skip the date and time. The comparison takes in the
  // whole rest of the log, so a second entry would fail it.
  ASSERT_GT(log.size(), prefix.size() + 2);
  EXPECT_EQ(log.substr(prefix.size()), shown + ": No such file or directory\r\n")
      << "one line, the message as shown and the system's reason";

  t.type("x");
  EXPECT_EQ(t.wait_for_exit(), 0);
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt));
  // Back on the normal screen, with the cursor shown and mouse reporting off.
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  // The typed text does not contain usable-42, so a match can come only from the shell's own
  // output.
  t.type("echo usable-$((6*7))");
  t.keys({"Enter"});
  EXPECT_TRUE(t.wait_for("usable-42")) << "the shell reads lines again";
}

}  // namespace
}  // namespace varn
