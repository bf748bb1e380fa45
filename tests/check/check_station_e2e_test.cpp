// The built checker beside a station at work in tmux: the station is signed
// in on a module with its add form open while the suite is checked and an
// unrelated damaged index is repaired. Neither disturbs the other: the
// checks end with the exit statuses they document and say nothing of the
// station's table, and the station then adds its user, who is in the table.
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

#include "check/check_fixture.h"
#include "platform/db/ntx_header.h"
#include "platform/db/ntx_verifier.h"
#include "support/command_output.h"
#include "support/end_to_end.h"
#include "support/python_reader.h"
#include "support/tmux_session.h"

namespace varn::check {
namespace {

using Ran = testing::CommandOutput;

// The built varnpas-check with these arguments; a run that has not ended
// after a minute is stopped (status 124), so a checker that waits on the
// station fails the test rather than hanging it.
Ran run_built_checker(const std::string& arguments) {
  return testing::shell_output("timeout 60 '" + std::string(VARN_BINARY_DIR) + "/varnpas-check' " + arguments +
                               " 2>&1");
}

TEST(CheckEndToEnd, AStationAtWorkAndTheCheckDoNotDisturbEachOther) {
  CheckSuite suite;
  testing::TmuxSession::Options options;
  options.working_directory = suite.root();
  testing::TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();

  // The module's table is there already: no install prompt.
  ASSERT_TRUE(testing::sign_in_to_pos(t));
  ASSERT_TRUE(t.wait_for("1/2")) << t.screen();
  t.keys({"C-n"});
  ASSERT_TRUE(t.wait_for("[ Add Record ]")) << t.screen();
  t.type("NEWPW");

  // The help index, which the station does not use, made unusable.
  const std::filesystem::path index = suite / "VARN/VARNHELP.NTX";
  std::string bytes = testing::read_bytes(index);
  bytes[db::kNtxExpressionOffset] = 'X';
  testing::write_bytes(index, bytes);
  // The station's table has no fault (its default passwords are warnings).
  const std::string table_path = (suite / "VARNPOS/VARNPAS.CFG").string() + "): error";

  const Ran check = run_built_checker(suite.drive_arg());
  EXPECT_EQ(check.status, kExitProblems) << check.out;
  EXPECT_NE(check.out.find("\\VARN\\VARNHELP.NTX (" + index.string() + "): error: "), std::string::npos) << check.out;
  EXPECT_EQ(check.out.find(table_path), std::string::npos) << check.out;

  const Ran repair = run_built_checker(suite.drive_arg() + " --repair");
  EXPECT_EQ(repair.status, kExitSound) << repair.out;
  EXPECT_NE(repair.out.find("repaired: build the index again"), std::string::npos) << repair.out;
  EXPECT_EQ(repair.out.find(table_path), std::string::npos) << repair.out;
  EXPECT_EQ(run_built_checker(suite.drive_arg() + " --quiet").status, kExitSound);
  EXPECT_TRUE(db::verify_ntx(index, {}).is_ok());

  // The station goes on where it was.
  EXPECT_NE(t.screen().find("[ Add Record ]"), std::string::npos) << t.screen();
  t.keys({"Enter"});
  t.type("NEW USER");
  t.keys({"C-w"});
  ASSERT_TRUE(t.wait_for("3/3")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();

  const std::string records =
      testing::python_reader_output("tests/passwords/read_password_table.py", suite / "VARNPOS/VARNPAS.CFG");
  for (const char* name : {"|MASTER|", "|DEMO USER|", " |NEW USER|"})
    EXPECT_NE(records.find(name), std::string::npos) << name << "\n" << records;
  EXPECT_EQ(run_built_checker(suite.drive_arg()).status, kExitSound);
}

}  // namespace
}  // namespace varn::check
