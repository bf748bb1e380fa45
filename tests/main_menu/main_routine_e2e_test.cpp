// The built program end to end: in a real terminal (tmux), and without one.
#include <fcntl.h>
#include <string.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/end_to_end.h"
#include "support/session_fixture.h"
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

  // The menu opens on its first entry, so two Downs reach the third, POS. No password table has
  // been set up in this directory, which is why Enter brings the install question.
  t.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("Passwords Not Installed In: POS, Point of Sale")) << t.screen();
  EXPECT_TRUE(t.wait_for("Install?  (Y/N)")) << t.screen();
  t.keys({"N"});
  // Escape is sent only once the question is gone; earlier it would answer the question instead of
  // leaving the menu.
  ASSERT_TRUE(t.wait_until_gone("Passwords Not Installed")) << t.screen();

  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_TRUE(t.at_prompt()) << t.screen();
  // The three numbers are tmux's flags for alternate screen, cursor and mouse reporting: the
  // normal screen is back, the cursor shows and the mouse is released.
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
  // The variable file is written even on a run that declines the install.
  EXPECT_EQ(read_bytes(t.directory() / "VARN.DAT").size(), 912u);
}

TEST(VarnpasEndToEnd, SigtermAtTheMenuEndsAsTheShutdownDoes) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  // Waiting for the menu makes the signal meet the running program and not its start.
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  const pid_t pid = t.program_pid();
  // kill() takes 0 or a negative number as a group of processes, so a failed lookup must stop the
  // test before the signal is sent.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

// The signals whose default would end the program end it as SIGTERM does;
// SIGPIPE and SIGXFSZ are ignored (the write that met them fails instead).
TEST(VarnpasEndToEnd, EverySignalThatEndsTheProgramGivesTheTerminalBack) {
  // Each signal ends the program, so each needs a session of its own.
  for (int sig : {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF}) {
    SCOPED_TRACE(strsignal(sig));
    TmuxSession t;
    ASSERT_TRUE(t.ready()) << t.screen();
    t.start();
    ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
    const pid_t pid = t.program_pid();
    ASSERT_GT(pid, 0);
    // The two ignored signals go first. If either ended the program by its default action, the
    // terminal would stay as the menu had it and the last check would fail.
    ASSERT_EQ(::kill(pid, SIGPIPE), 0);
    ASSERT_EQ(::kill(pid, SIGXFSZ), 0);
    ASSERT_EQ(::kill(pid, sig), 0);
    testing::expect_terminal_given_back(t);
  }
}

// A stop from outside gives the terminal back while stopped; "fg" takes it
// again, with the picture redrawn and the mouse reporting again.
TEST(VarnpasEndToEnd, StoppedFromOutsideTheTerminalIsTheShellsUntilContinued) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  // Shows that both modes are on while the menu is up, so the zeros after the stop are a real
  // change.
  ASSERT_EQ(t.display("#{alternate_on} #{mouse_any_flag}"), "1 1");
  const pid_t pid = t.program_pid();
  ASSERT_GT(pid, 0);
  // Unlike SIGSTOP, SIGTSTP can be caught, which gives the program the chance to restore the
  // terminal before it stops.
  ASSERT_EQ(::kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(t.wait_until_gone("VARN Menu")) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");

  t.type("fg");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  EXPECT_TRUE(t.wait_for("Esc (Exit)   F1 (Help)   Enter/Return (Select)")) << t.screen();
  // After "fg" the program has to switch both modes on again itself, because it gave them up when
  // it stopped.
  EXPECT_EQ(t.display("#{alternate_on} #{mouse_any_flag}"), "1 1");
  // The shell has reported the stop as the command's status already; the
  // end shows as the terminal given back.
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_until_gone("VARN Menu")) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag} #{mouse_any_flag}"), "0 1 0");
}

// The way out leaves a fresh line: the picture found at the start comes
// back scrolled up one row, and the shell's next output starts on the bottom
// row, with or without an alternate screen.
TEST(VarnpasEndToEnd, LeavingScrollsTheStartingPictureUpOneRow) {
  // One terminal type with an alternate screen and one without, since the program has to reach the
  // same bottom row by different means.
  for (const char* term : {"TERM=tmux-256color", "TERM=linux"}) {
    SCOPED_TRACE(term);
    TmuxSession::Options options;
    options.environment = {term};
    TmuxSession t(options);
    ASSERT_TRUE(t.ready()) << t.screen();
    t.type("echo FIRST");
    t.keys({"Enter"});
    ASSERT_TRUE(t.wait_for("FIRST\n")) << t.screen();
    t.start();
    ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
    t.keys({"Escape"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
    EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
    const std::string shown = t.screen();
    // tmux counts rows from 0, so 24 is the last of 25 rows.
    EXPECT_EQ(t.display("#{cursor_y}"), "24") << shown;
    EXPECT_TRUE(t.at_prompt()) << shown;
    // The prompt stands alone on the bottom row, above it only blank rows
    // and what the terminal kept.
    const std::string rows = t.tmux({"capture-pane", "-p", "-t", "varn:0.0", "-S", "24", "-E", "24"});
    EXPECT_EQ(rows, std::string(TmuxSession::kPrompt) + "\n") << shown;
    if (std::string(term) == "TERM=tmux-256color") {
      // The typed echo command stood on row 0 and its output on row 1; scrolled up by one, FIRST
      // is on row 0. This is checked only where an alternate screen kept the starting picture.
      const std::string top = t.tmux({"capture-pane", "-p", "-t", "varn:0.0", "-S", "0", "-E", "0"});
      EXPECT_EQ(top, "FIRST\n") << shown;
    }
  }
}

// Terminals without an alternate screen keep what is drawn on them: the
// program leaves them cleared, the cursor on the bottom row.
TEST(VarnpasEndToEnd, ATerminalWithoutAlternateScreenIsLeftClean) {
  for (const char* term : {"TERM=linux", "TERM=vt100", "TERM=vt220"}) {
    SCOPED_TRACE(term);
    TmuxSession::Options options;
    options.environment = {term};
    TmuxSession t(options);
    ASSERT_TRUE(t.ready()) << t.screen();
    t.start();
    ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
    // Read while the menu is up, this proves that the case really runs without an alternate
    // screen.
    EXPECT_EQ(t.display("#{alternate_on}"), "0");
    t.keys({"Escape"});
    EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
    EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
    // One capture serves all the checks below, so they judge the same picture.
    const std::string shown = t.screen();
    EXPECT_EQ(shown.find("SELECT VARN MODULE"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("VARN Menu"), std::string::npos) << shown;
    EXPECT_TRUE(t.at_prompt()) << shown;
    EXPECT_EQ(t.display("#{cursor_y}"), "24") << shown;
  }
}

TEST(VarnpasEndToEnd, ThePasswordVariablesLeaveTheProcessEnvironment) {
  TmuxSession::Options options;
  options.environment = {"VARNPAS_MASTER_PASSWORD=OPENUP", "VARNPAS_SAMPLE_PASSWORD_1=XYZZY"};
  TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();
  t.start();
  ASSERT_TRUE(t.wait_for("VARN Menu")) << t.screen();
  const pid_t pid = t.program_pid();
  ASSERT_GT(pid, 0);
  // This file shows the environment block the process was started with. Calling unsetenv() does
  // not change that memory, so dropping the variables from the C library's list alone would not
  // pass.
  const std::string environment = read_bytes("/proc/" + std::to_string(pid) + "/environ");
  // Proves that the file was read: an empty string would pass both of the checks that follow.
  EXPECT_NE(environment.find("LANG=C.UTF-8"), std::string::npos);
  EXPECT_EQ(environment.find("OPENUP"), std::string::npos);
  EXPECT_EQ(environment.find("XYZZY"), std::string::npos);
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
}

TEST(VarnpasEndToEnd, SettingsRefusedAtStartQuoteNoControlBytes) {
  {
    TmuxSession t;
    ASSERT_TRUE(t.ready()) << t.screen();
    write_bytes(t.directory() / "VARNPAS.INI", "tone = bell\nbad\x1B[31mkey = 1\n");
    t.start();
    EXPECT_EQ(t.wait_for_exit(), 1) << t.screen();
    // The escape byte appears as the four characters \x1B.
    EXPECT_TRUE(t.wait_for("varnpas: VARNPAS.INI line 2: unknown setting \"bad\\x1B[31mkey\"")) << t.screen();
  }
  {
    TmuxSession::Options options;
    options.environment = {"VARNPAS_MASTER_PASSWORD=!OPEN"};
    TmuxSession t(options);
    ASSERT_TRUE(t.ready()) << t.screen();
    t.start();
    EXPECT_EQ(t.wait_for_exit(), 1) << t.screen();
    EXPECT_TRUE(t.wait_for("varnpas: setting master_password: could never be matched")) << t.screen();
    // The search starts at the message, so anything shown above it does not count. The message
    // itself is confirmed by the expectation before this one.
    EXPECT_EQ(t.screen().find("!OPEN", t.screen().find("could never")), std::string::npos) << t.screen();
  }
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
  // A refused setting ends the start before the variable file is created.
  EXPECT_FALSE(std::filesystem::exists(t.directory() / "VARN.DAT"));
}

TEST(VarnpasEndToEnd, FaultyColourFileShowsTheErrorAndGivesTheTerminalBack) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  // The colour file is a table with the single field XWHITE and one record; starting with it leads
  // to the error awaited below.
  write_bytes(t.directory() / "COLORSET.DAT", dbf_bytes({{"XWHITE", 10}}, {{"GR+/B"}}));
  t.start();
  ASSERT_TRUE(t.wait_for("undefined identifier")) << t.screen();
  t.keys({"Enter"});
  // An error confirmed with Enter still ends with status 0, unlike a refused setting, which gives
  // 1.
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
  EXPECT_TRUE(t.wait_for(TmuxSession::kPrompt)) << t.screen();
  EXPECT_EQ(t.display("#{alternate_on} #{cursor_flag}"), "0 1");
  const std::string logged = read_bytes(t.directory() / "VARNERR.TXT");
  EXPECT_NE(logged.find("undefined identifier"), std::string::npos);
  // The screen that showed the error is gone: its line, as logged, is on stderr.
  const std::string line = logged.substr(0, logged.find("\r\n"));
  // 60 characters and the nine of "varnpas: " make 69, which fit on one row of 80 columns. The
  // complete line may wrap, so it is looked for in a capture taken with -J, which joins wrapped
  // rows.
  EXPECT_TRUE(t.wait_for("varnpas: " + line.substr(0, 60))) << t.screen();
  const std::string joined = t.tmux({"capture-pane", "-p", "-J", "-t", "varn:0.0"});
  EXPECT_NE(joined.find("varnpas: " + line + "\n"), std::string::npos) << joined;
}

TEST(VarnpasEndToEnd, InstallingPasswordsInTheDemoSuite) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  ASSERT_TRUE(make_demo_suite(t.directory()));
  ASSERT_TRUE(start_at_pos_password_prompt(t));
  // The table exists as soon as the password prompt shows, before any password is entered.
  EXPECT_TRUE(std::filesystem::exists(t.directory() / "VARNPOS" / "VARNPAS.CFG"));
  // The first Escape leaves the password prompt and the second the menu. The wait between them
  // makes sure that each meets its own screen.
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_until_gone("Enter Your Password:")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();
}

// Runs the program with standard input from /dev/null and its output into
// files; returns the exit status.
int run_without_terminal(const std::filesystem::path& dir, std::string& out, std::string& err) {
  // These actions are carried out in the child only, so the test's own standard streams stay as
  // they are.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string out_file = (dir / "stdout").string(), err_file = (dir / "stderr").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // argv and envp hold pointers into these strings, which therefore have to live until
  // posix_spawn() returns.
  const std::string program = TmuxSession::program();
  const std::string drive = "VARNPAS_DRIVE=" + dir.string();
  char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
  // The child gets these three variables and nothing of the test's environment. TERM names a
  // usable terminal type, so a refusal comes from the streams and not from a missing TERM.
  char* envp[] = {const_cast<char*>("TERM=xterm-256color"), const_cast<char*>("LANG=C.UTF-8"),
                  const_cast<char*>(drive.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  // An exit status lies between 0 and 255, so -1 can stand for a failed spawn and, below, for an
  // end by signal.
  if (spawned != 0) return -1;
  int status = 0;
  // A signal arriving in the test process can interrupt the wait, which is then taken up again.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Read only after the child has ended, when both files are complete.
  out = read_bytes(dir / "stdout");
  err = read_bytes(dir / "stderr");
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(VarnpasEndToEnd, WithoutATerminalOneLineOnStderrAndStatusOne) {
  TempDir drive;
  std::string out, err;
  EXPECT_EQ(run_without_terminal(drive.path(), out, err), 1);
  EXPECT_EQ(out, "");
  ASSERT_FALSE(err.empty());
  // The first line feed is the last byte, so the text is exactly one line.
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_EQ(err.rfind("varnpas: ", 0), 0u) << err;
  // The missing terminal is noticed before the variable file is written.
  EXPECT_FALSE(std::filesystem::exists(drive / "VARN.DAT"));
}

}  // namespace
}  // namespace varn::shell_testing
