// The built program in a real terminal (tmux): install passwords for a
// module, sign in, add a user and mark it; the table it leaves is read back
// with the independent reader.
#include <gtest/gtest.h>

#include "support/end_to_end.h"
#include "support/password_fixture.h"
#include "support/tmux_session.h"

namespace varn::testing {
namespace {

TEST(PasswordsEndToEnd, InstallSignInAddAndMarkAUser) {
  TmuxSession::Options options;
  options.environment = {"VARNPAS_MASTER_PASSWORD=OPENUP"};
  TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();
  std::filesystem::create_directories(t.directory() / "VARNPOS");
  const std::string day = today_iso();

  ASSERT_TRUE(start_at_pos_password_prompt(t));
  t.type("OPENUP");
  ASSERT_TRUE(t.wait_for("Enter Your Password: ******")) << t.screen();
  EXPECT_EQ(t.screen().find("OPENUP"), std::string::npos);
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("[ BROWSE PASSWORDS - \\VARNPOS\\ ]")) << t.screen();
  ASSERT_TRUE(t.wait_for("1/3")) << t.screen();

  t.keys({"C-n"});
  ASSERT_TRUE(t.wait_for("[ Add Record ]")) << t.screen();
  t.type("NEWPW");
  t.keys({"Enter"});
  t.type("NEW USER");
  t.keys({"C-w"});
  ASSERT_TRUE(t.wait_for("4/4")) << t.screen();
  t.keys({"C-u"});
  ASSERT_TRUE(t.wait_for("<DELETED>")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_until_gone("BROWSE PASSWORDS")) << t.screen();
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();

  const std::string lines = read_with_python_dbf(t.directory() / "VARNPOS" / "VARNPAS.CFG");
  const std::string again = today_iso();
  auto dated = [&](const std::string& d) {
    return " |MASTER|" + hex_of(scramble_password("OPENUP")) + "|" + d + "|" + d;
  };
  EXPECT_TRUE(lines.rfind(dated(day), 0) == 0 || lines.rfind(dated(again), 0) == 0) << lines;
  EXPECT_TRUE(lines.find("*|NEW USER|" + hex_of(scramble_password("NEWPW")) + "|" + day + "|" +
                         day) != std::string::npos ||
              lines.find("*|NEW USER|" + hex_of(scramble_password("NEWPW")) + "|" + again + "|" +
                         again) != std::string::npos)
      << lines;
  EXPECT_NE(lines.find("size 811\n"), std::string::npos) << lines;
}

// Typed fast (one write to the terminal) or pasted, every character arrives:
// far more than the 16-entry type-ahead ring holds. A line end in the paste
// neither leaves the field nor ends the form.
TEST(PasswordsEndToEnd, TextTypedAheadOrPastedIntoTheAddFormIsKeptWhole) {
  TmuxSession::Options options;
  options.environment = {"VARNPAS_MASTER_PASSWORD=OPENUP"};
  TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();
  std::filesystem::create_directories(t.directory() / "VARNPOS");

  ASSERT_TRUE(start_at_pos_password_prompt(t));
  t.type("OPENUP");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("1/3")) << t.screen();
  t.keys({"C-n"});
  ASSERT_TRUE(t.wait_for("[ Add Record ]")) << t.screen();

  const std::string name = "TYPED AHEAD NAME 0123456789 AB";  // 30, the field's width
  // Short of the field's 40, so that only a line end taken as Enter could end the form.
  const std::string comment = "PASTED COMMENT: ABCDEFGHIJKLMNOPQRSTU";
  t.type("NEWPW");
  t.keys({"Enter"});
  t.type(name);
  ASSERT_TRUE(t.wait_for(name)) << t.screen();
  t.keys({"Down", "Down", "Down"});
  // Bracketed (tmux marks it: the program asked for it), split by line ends.
  t.tmux({"set-buffer", "-b", "varn", comment.substr(0, 20) + "\n" + comment.substr(20) + "\r\n"});
  t.tmux({"paste-buffer", "-p", "-b", "varn", "-t", "varn:0.0"});
  ASSERT_TRUE(t.wait_for(comment)) << t.screen();
  EXPECT_TRUE(t.wait_for("[ Add Record ]")) << t.screen();
  t.keys({"C-w"});
  ASSERT_TRUE(t.wait_for("4/4")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();

  const std::string lines = read_with_python_dbf(t.directory() / "VARNPOS" / "VARNPAS.CFG");
  EXPECT_NE(lines.find("|" + name + "|" + hex_of(scramble_password("NEWPW")) + "|"),
            std::string::npos)
      << lines;
  EXPECT_NE(lines.find(comment), std::string::npos) << lines;
}

}  // namespace
}  // namespace varn::testing
