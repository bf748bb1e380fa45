// The built varnpas-user beside a varnpas at work in tmux on the same table,
// and the README's bulk example run as written.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/command_output.h"
#include "support/end_to_end.h"
#include "support/tmux_session.h"
#include "user_tool/user_tool_fixture.h"

namespace varn::user_tool {
namespace {

// The built tool through the shell, its standard input from input, its
// standard error after its output; a run that does not end within a minute
// is stopped (status 124).
ToolRun run_built(const std::string& arguments, const std::string& input = "") {
  testing::TempDir scratch;
  scratch.write("input", input);
  const std::string command = "timeout 60 '" + std::string(VARN_BINARY_DIR) + "/varnpas-user' " +
                              arguments + " < '" + (scratch / "input").string() + "' 2>&1";
  const testing::CommandOutput ran = testing::shell_output(command);
  return {ran.status, ran.out, ""};
}

TEST(UserToolEndToEnd, AStationSignedInSeesTheUsersTheToolAddsAndTheToolSeesTheStationsMarks) {
  UserSuite suite;
  const std::string module = "--drive '" + suite.root().string() + "' --module VARNPOS ";
  testing::TmuxSession::Options options;
  options.working_directory = suite.root();
  testing::TmuxSession t(options);
  ASSERT_TRUE(t.ready()) << t.screen();
  ASSERT_TRUE(testing::sign_in_to_pos(t));
  ASSERT_TRUE(t.wait_for("1/3")) << t.screen();

  // Added while the station browses; the station's next move past the end
  // finds the new user.
  const ToolRun added = run_built(module + "add 'NEW CLERK' --comment 'shop 2'", "K3Y\n");
  ASSERT_EQ(added.status, kExitDone) << added.out;
  t.keys({"Down", "Down", "Down"});
  ASSERT_TRUE(t.wait_for("4/4")) << t.screen();
  EXPECT_TRUE(t.wait_for("NEW CLERK")) << t.screen();

  // The station marks it; the tool lists it marked and takes the mark away
  // while the station's add form is open (the form holds no lock).
  t.keys({"C-u"});
  ASSERT_TRUE(t.wait_for("<DELETED>")) << t.screen();
  const ToolRun listed = run_built(module + "list --json");
  ASSERT_EQ(listed.status, kExitDone) << listed.out;
  EXPECT_NE(
      listed.out.find("{\"record\":4,\"name\":\"NEW CLERK\",\"program\":\"\",\"exclude\":\"\","
                      "\"comment\":\"shop 2\""),
      std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\"marked\":true}]}"), std::string::npos) << listed.out;
  t.keys({"C-n"});
  ASSERT_TRUE(t.wait_for("[ Add Record ]")) << t.screen();
  EXPECT_EQ(run_built(module + "unmark 'NEW CLERK' --wait 2").status, kExitDone);
  EXPECT_EQ(run_built(module + "passwd MASTER --wait 2", "N3W\n").status, kExitDone);
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_until_gone("[ Add Record ]")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();

  const std::string records = suite.records();
  EXPECT_NE(records.find(" |MASTER|" + stored_hex("N3W") + "|"), std::string::npos) << records;
  EXPECT_NE(records.find("\n |NEW CLERK|" + stored_hex("K3Y") + "|"), std::string::npos) << records;
  EXPECT_NE(records.find("|shop 2\nsize " + std::to_string(290 + 4 * 130 + 1)), std::string::npos)
      << records;
}

// The script of README.md's "Administration by script", as it stands there.
std::string readme_bulk_script() {
  std::ifstream in(std::string(VARN_SOURCE_DIR) + "/README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  const size_t from = readme.find("#!/bin/sh\n# users.csv");
  const size_t to = readme.find("exit $status\n", from);
  if (from == std::string::npos || to == std::string::npos) return "";
  return readme.substr(from, to + 13 - from);
}

TEST(UserToolEndToEnd, TheReadmesBulkExampleAddsEveryLineAndSaysWhichFailed) {
  UserSuite suite;
  std::filesystem::create_directories(suite.root() / "VARNINV");
  std::filesystem::copy_file(suite.table(), suite.root() / "VARNINV/VARNPAS.CFG");
  std::string script = readme_bulk_script();
  ASSERT_NE(script, "");
  for (size_t at; (at = script.find("/srv/varn")) != std::string::npos;)
    script.replace(at, 9, suite.root().string());
  testing::TempDir work;
  work.write("bulk.sh", script);
  work.write("users.csv",
             "VARNPOS,ANN CLERK,K3Y9,VARNPOS\n"
             "VARNINV,BOB STOCK,ST0CK,VARNINV\n"
             "VARNPOS,CAROL,!BAD,\n");
  const std::string command = "cd '" + work.path().string() + "' && PATH='" +
                              std::string(VARN_BINARY_DIR) + "':\"$PATH\" sh bulk.sh 2>&1";
  const testing::CommandOutput ran = testing::shell_output(command);
  EXPECT_EQ(ran.status, 1) << ran.out;
  EXPECT_EQ(ran.out,
            "varnpas-user: This password could never be matched: it may not begin with !\n"
            "not added: VARNPOS CAROL\n");
  EXPECT_NE(suite.records().find("\n |ANN CLERK|" + stored_hex("K3Y9") + "|"), std::string::npos);
  EXPECT_EQ(suite.records().find("CAROL"), std::string::npos);
  const std::string inventory = testing::python_reader_output(
      "tests/passwords/read_password_table.py", suite.root() / "VARNINV/VARNPAS.CFG");
  EXPECT_NE(inventory.find("\n |BOB STOCK|" + stored_hex("ST0CK") + "|"), std::string::npos)
      << inventory;
  EXPECT_NE(inventory.find("|VARNINV||new shop\n"), std::string::npos) << inventory;
}

}  // namespace
}  // namespace varn::user_tool
