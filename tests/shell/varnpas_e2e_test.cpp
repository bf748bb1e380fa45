// The built program end to end: in a real terminal (tmux), and without one.
#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/session_fixture.h"
#include "support/end_to_end.h"
#include "support/tmux_session.h"

namespace varn::shell_testing {
namespace {

using varn::testing::make_demo_suite;
using varn::testing::start_at_pos_password_prompt;
using varn::testing::TmuxSession;

TEST(VarnpasEndToEnd, MenuInstallDialogueAndEscapeBackToTheShell) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  EXPECT_TRUE(t.wait_for("Esc (Exit)   F1 (Help)   Enter/Return (Select)")) << t.screen();

  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Passwords Not Installed In: POS, Point of Sale")) << t.screen();
  EXPECT_TRUE(t.wait_for("Install?  (Y/N)")) << t.screen();
  t.keys({"N"});
  // The dialogue must be gone before the next key: an Escape sent too early could be taken as an
  // answer to it and leave the program running in the menu.
  ASSERT_TRUE(t.wait_until_gone("Passwords Not Installed")) << t.screen();

  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_TRUE(t.at_prompt()) << t.screen();
  // In tmux's terms: the main screen instead of the alternate one, the cursor shown, mouse
  // reporting off.
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  EXPECT_EQ(read_bytes(t.directory() / "VARN.DAT").size(), 912u);
}

TEST(VarnpasEndToEnd, SigtermAtTheMenuEndsAsTheShutdownDoes) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  const pid_t pid = t.program_pid();
  // kill takes 0 as the caller's own process group and a negative number as a group or every
  // process, so a failed lookup must stop here.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  // Status 0 shows that the program caught the signal and ended by itself rather than being killed
  // by it.
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

TEST(VarnpasEndToEnd, BadSettingStopsTheStartNamingIt) {
  TmuxSession::Options options;
  options.environment = {"VARNPAS_MONOCHROME=sometimes"};
  TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  EXPECT_EQ(t.wait_for_exit(), 1) << t.screen();
  EXPECT_TRUE(t.wait_for("varnpas: setting monochrome")) << t.screen();
  EXPECT_TRUE(t.at_prompt()) << t.screen();
  // The bad setting is found before VARN.DAT is written.
  EXPECT_FALSE(std::filesystem::exists(t.directory() / "VARN.DAT"));
}

TEST(VarnpasEndToEnd, FaultyColourFileShowsTheErrorAndGivesTheTerminalBack) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  // The file must be in place before the start, which fails on its one field, XWHITE. The exit
  // status is 0 even so: the error is shown on the screen and logged.
  write_bytes(t.directory() / "COLORSET.DAT", dbf_bytes({{"XWHITE", 10}}, {{"GR+/B"}}));
  t.start();
  ASSERT_TRUE(t.wait_for("undefined identifier")) << t.screen();
  t.keys({"Enter"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag}"), "0 1");
  EXPECT_NE(read_bytes(t.directory() / "VARNERR.TXT").find("undefined identifier"),
            std::string::npos);
}

TEST(VarnpasEndToEnd, InstallingPasswordsInTheDemoSuite) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  ASSERT_TRUE(make_demo_suite(t.directory()));
  ASSERT_TRUE(start_at_pos_password_prompt(t));
  EXPECT_TRUE(std::filesystem::exists(t.directory() / "VARNPOS" / "VARNPAS.CFG"));
  t.keys({"Escape"});
  // Once the prompt has gone, the second Escape goes to the menu and ends the program.
  ASSERT_TRUE(t.wait_until_gone("Enter Your Password:")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
}

// Runs the program with standard input from /dev/null and its output into
// files; returns the exit status.
int run_without_terminal(const std::filesystem::path& dir, std::string& out, std::string& err) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string out_file = (dir / "stdout").string(), err_file = (dir / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string program = TmuxSession::program();
  const std::string drive = "VARNPAS_DRIVE=" + dir.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // This is the child's whole environment: nothing of the caller's is passed on, so settings on
  // the testing machine cannot change the result.
  char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"),
                  const_cast<char*>(drive.c_str()), nullptr};
  pid_t pid = 0;
  // An error comes back as the return value, not in errno, and argv[0] is taken as a path without
  // a search in PATH.
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  // A signal caught by the test process can interrupt the wait. Until waitpid succeeds, status is
  // not filled in and the output files may be incomplete.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  out = read_bytes(dir / "stdout");
  err = read_bytes(dir / "stderr");
  // -1 lies outside the 0 to 255 of an exit status, so an end by a signal cannot be mistaken for
  // one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VarnpasEndToEnd, WithoutATerminalOneLineOnStderrAndStatusOne) {
  TempDir drive;
  std::string out, err;
  EXPECT_EQ(run_without_terminal(drive.path(), out, err), 1);
  EXPECT_EQ(out, "");
  // For an empty err the next check would pass: find gives npos, and size() - 1 wraps round to the
  // same value.
  ASSERT_FALSE(err.empty());
  // The first newline is also the last character, so there is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(err.rfind("varnpas: ", 0), 0u) << err;
  EXPECT_FALSE(std::filesystem::exists(drive / "VARN.DAT"));
}

}  // namespace
}  // namespace varn::shell_testing
