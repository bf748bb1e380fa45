// varnpas-user in this process: its command line, list, add, passwd, mark
// and unmark on a suite's table, the record form's rules, and the table
// read back by the independent reader.
#include <gtest/gtest.h>

#include "support/end_to_end.h"
#include "user_tool/user_tool_fixture.h"

namespace varn::user_tool {
namespace {

// Text with no line end comes back whole, since find then gives npos and substr takes everything
// up to the end. It serves the tests that pin only the opening line of an output and leave the
// lines below it free.
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

// The cases go through run_tool with no suite made, so each one must be settled from the arguments
// alone.
TEST(UserToolCommandLine, BadUsageIsToldInGnuWordsWithStatus2) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Several cases break more than one rule and so fix which one is told first. "--frob", "-x list"
  // and "list --drive" all lack --module too, yet the malformed option is what gets named. Options
  // are taken on either side of the command: --record stands before mark in one case, --json after
  // add's operand in another.
  const std::vector<Case> cases = {
      {{"--frob"}, "unrecognized option '--frob'"},
      {{"--module", "VARNPOS", "list", "--json=yes"}, "option '--json' doesn't allow an argument"},
      {{"list", "--drive"}, "option '--drive' requires an argument"},
      {{"-x", "list"}, "invalid option -- 'x'"},
      {{"--module", "VARNPOS"}, "missing operand"},
      {{"--module", "VARNPOS", "add"}, "missing operand after 'add'"},
      {{"--module", "VARNPOS", "mark", "A", "B"}, "extra operand 'B'"},
      {{"--module", "VARNPOS", "remove", "A"}, "invalid command 'remove'"},
      {{"list"}, "option '--module' is required"},
      {{"--module", "VARNPOS", "--wait", "soon", "mark", "A"}, "invalid number of seconds 'soon'"},
      {{"--module", "VARNPOS", "--record", "0", "mark", "A"}, "invalid record number '0'"},
      {{"--module", "VARNPOS", "add", "A", "--json"}, "option '--json' goes with list only"},
      {{"--module", "VARNPOS", "passwd", "A", "--comment", "x"},
       "options '--program', '--exclude' and '--comment' go with add only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = run_tool(c.args);
    EXPECT_EQ(run.status, kExitCannotRun);
    // The whole of standard error is compared, so one complaint and the hint are all that may
    // appear there, and standard output has to stay empty for a script that reads it.
    EXPECT_EQ(run.err,
              "varnpas-user: " + c.message + "\nTry 'varnpas-user --help' for more information.\n");
    EXPECT_EQ(run.out, "");
  }
  // Help that was asked for is a success: it goes to standard output with status kExitDone, where
  // the bad usage above goes to standard error.
  const ToolRun help = run_tool({"--help"});
  EXPECT_EQ(help.status, kExitDone);
  EXPECT_EQ(first_line(help.out), "Usage: varnpas-user [--drive DIR] --module NAME list [--json]");
}

TEST(UserToolCommandLine, NoSuiteNoModuleOrNoTableCannotRun) {
  UserSuite suite;
  testing::TempDir empty;
  const ToolRun no_suite =
      run_tool({"--drive", empty.path().string(), "--module", "VARNPOS", "list"});
  EXPECT_EQ(no_suite.status, kExitCannotRun);
  EXPECT_EQ(first_line(no_suite.err), "varnpas-user: no suite at " + empty.path().string() +
                                          ": neither VARN.DAT nor a module directory");
  // The fixture writes no VARN.DAT, so the default modules apply. VARNXYZ is not among them and is
  // refused by name, while VARNINV below is known and gets as far as its missing table.
  const ToolRun no_module =
      run_tool({"--drive", suite.root().string(), "--module", "VARNXYZ", "list"});
  EXPECT_EQ(no_module.status, kExitCannotRun);
  EXPECT_EQ(first_line(no_module.err),
            "varnpas-user: --module VARNXYZ: no such module in VARN.DAT");
  std::filesystem::create_directories(suite.root() / "VARNINV");
  const ToolRun no_table =
      run_tool({"--drive", suite.root().string(), "--module", "E_VARNINV", "list"});
  EXPECT_EQ(no_table.status, kExitCannotRun);
  EXPECT_EQ(first_line(no_table.err),
            "varnpas-user: \\VARNINV\\VARNPAS.CFG: no password table (varnpas installs one when "
            "the module is chosen)");
  // A link planted at the table's name is never followed, not even to read.
  std::filesystem::create_symlink(suite.table(), suite.root() / "VARNINV/VARNPAS.CFG");
  const ToolRun linked =
      run_tool({"--drive", suite.root().string(), "--module", "VARNINV", "list"});
  EXPECT_EQ(linked.status, kExitCannotRun);
  // The link points at a sound table with three users, so following it would have printed them.
  // Empty output shows that nothing was read through it.
  EXPECT_EQ(linked.out, "");
  EXPECT_EQ(linked.err,
            "varnpas-user: \\VARNINV\\VARNPAS.CFG: a symbolic link in the place of the table (the "
            "stations refuse it)\n");
}

TEST(UserToolList, ShowsEveryUserButNeverAPassword) {
  UserSuite suite;
  // Row 2 carries the awkward values: byte 0x81, which is ü in code page 437, a deletion mark, a
  // blank program and an escape sequence in the comment. Row 3 leaves the fixture's defaults in
  // place: unmarked, program VARNPOS, no comment.
  suite.write_users({{"MASTER", "K3YW0RD"},
                     {"M\x81LLER", "SECRET", true, "", "6,7", "esc \x1B[2J here"},
                     {"DEMO USER", "DU"}});
  const ToolRun text = suite.run({"list"});
  ASSERT_EQ(text.status, kExitDone) << text.err;
  // The name comes out in UTF-8 and is padded by characters, not bytes, so the columns after ü
  // still line up. The escape byte is printed as the four characters \x1B, so a stored comment
  // cannot drive the terminal. A row with a blank comment ends right after its time, without
  // trailing spaces.
  EXPECT_EQ(text.out,
            "RECORD MARKED NAME                           PROGRAM  EXCLUDE              DATE     "
            "LASTDATE LASTTIME COMMENT\n"
            "     1        MASTER                         VARNPOS                       05/06/24 "
            "05/06/24 10:00:00\n"
            "     2 *      MüLLER                                  6,7                  05/06/24 "
            "05/06/24 10:00:00 esc \\x1B[2J here\n"
            "     3        DEMO USER                      VARNPOS                       05/06/24 "
            "05/06/24 10:00:00\n");

  const ToolRun json = suite.run({"list", "--json"});
  ASSERT_EQ(json.status, kExitDone) << json.err;
  // The backslash of the shown \x1B is itself escaped for JSON, so the document holds two, and a
  // reader gets back the same text the plain list prints. Dates are in ISO form here, where the
  // plain list has 05/06/24.
  EXPECT_NE(json.out.find("{\"record\":2,\"name\":\"MüLLER\",\"program\":\"\",\"exclude\":\"6,7\","
                          "\"comment\":\"esc \\\\x1B[2J "
                          "here\",\"date\":\"2024-05-06\",\"last_date\":\"2024-05-06\","
                          "\"last_time\":\"10:00:00\",\"marked\":true}"),
            std::string::npos)
      << json.out;
  // One document that a JSON reader takes, with three users and no password.
  testing::TempDir scratch;
  scratch.write("list.json", json.out);
  const std::string checked =
      testing::python_reader_output("tests/user_tool/read_json.py", scratch / "list.json");
  // The keys are the union a real JSON parser saw, which proves the password field is absent under
  // its own name as well as by value.
  EXPECT_EQ(checked,
            "E_VARNPOS \\VARNPOS\\ 3 users; keys: comment date exclude last_date last_time marked "
            "name program record\n");
  // Both outputs are searched for the passwords as typed and for the scrambled bytes as stored,
  // since either would give one away.
  for (const std::string& out : {text.out, json.out})
    for (const std::string& password :
         {std::string("K3YW0RD"), std::string("SECRET"), scramble_password("SECRET")})
      EXPECT_EQ(out.find(password), std::string::npos) << password;
}

TEST(UserToolAdd, WritesTheWholeUserAsTheAddFormDoes) {
  UserSuite suite;
  // The program is given in lower case and must be stored as VARNINV, which the check on the
  // record's tail below relies on.
  const ToolRun run = suite.run(
      {"add", "NEW CLERK", "--program", "varninv", "--exclude", "3,4", "--comment", "shop 2"},
      "S3CRET\n");
  ASSERT_EQ(run.status, kExitDone) << run.err;
  // A plain success prints nothing on either stream; the note further down is for a repeated name.
  EXPECT_EQ(run.out + run.err, "");
  const std::string records = suite.records();
  const std::string iso = testing::today_iso();
  EXPECT_NE(records.find("\n |NEW CLERK|" + stored_hex("S3CRET") + "|" + iso + "|" + iso + "|"),
            std::string::npos)
      << records;
  // The size is the 290-byte header, four records of 130 bytes and the closing 0x1A: 290 + 520 + 1
  // = 811. It shows that exactly one record was appended to the fixture's three.
  EXPECT_NE(records.find("|VARNINV|3,4|shop 2\nsize " + std::to_string(290 + 4 * 130 + 1)),
            std::string::npos)
      << records;

  // A name stored already is added all the same, as the form adds it, with a note.
  const ToolRun again = suite.run({"add", "DEMO USER"}, "OTHER\n");
  EXPECT_EQ(again.status, kExitDone);
  // The fixture holds this name in records 2 and 3, and NEW CLERK took record 4. The note names
  // the first holder and the new record 5, leaving out 3, and the status is still kExitDone.
  EXPECT_EQ(
      again.err,
      "varnpas-user: note: \"DEMO USER\" is stored more than once now (record 2 and record 5): "
      "passwd, mark and unmark need --record\n");
}

TEST(UserToolAdd, RefusesWhatTheFormRefusesAndLeavesTheTableAlone) {
  struct Case {
    std::vector<std::string> args;
    std::string input, reason;
  };
  // A blank line and no line at all are told apart. The lengths sit on the edges: ABCDEF' has
  // exactly 7 characters, ABCDEFGH has 8, the name has 31 for a field of 30 and the list 21 for a
  // field of 20. POS lacks VARN, while VARN holds it but has only 4 characters. The name, program
  // and exclude cases bring a good password, so only the field under test can be refused.
  const std::vector<Case> cases = {
      {{"add", "A"}, "\n", "the password is blank"},
      {{"add", "A"}, "", "no password on standard input (one line is read)"},
      {{"add", "A"}, "!ABC\n", "This password could never be matched: it may not begin with !"},
      {{"add", "A"},
       "ABCDEF'\n",
       "This password could never be matched: with 7 characters it may not end with '"},
      {{"add", "A"},
       "ABCDEFGH\n",
       "This password could never be matched: the password file keeps only 7 characters"},
      {{"add", "A"}, "PASS\x01\n", "the password holds a control character"},
      {{"add", "   "}, "PASS\n", "the user name is blank"},
      {{"add", std::string(31, 'N')},
       "PASS\n",
       "the user name is longer than its field's 30 characters"},
      {{"add", "A \xE2\x82\xAC"},
       "PASS\n",
       "the user name holds a character that code page 437 lacks"},
      {{"add", "A", "--program", "POS"},
       "PASS\n",
       "the program must be blank, or hold VARN and be longer than 5 characters"},
      {{"add", "A", "--program", "VARN"},
       "PASS\n",
       "the program must be blank, or hold VARN and be longer than 5 characters"},
      {{"add", "A", "--exclude", std::string(21, '1')},
       "PASS\n",
       "the exclude list is longer than its field's 20 characters"},
  };
  UserSuite suite;
  // Taken once for all the cases, which share one suite, so a byte changed by an earlier case
  // would show in the later ones too.
  const std::string before = suite.table_bytes();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const ToolRun run = suite.run(c.args, c.input);
    // A refused value gives kExitRefused and a single line without the --help hint, unlike the
    // kExitCannotRun of bad usage.
    EXPECT_EQ(run.status, kExitRefused);
    EXPECT_EQ(run.err, "varnpas-user: " + c.reason + "\n");
    EXPECT_EQ(suite.table_bytes(), before);
  }
}

TEST(UserToolPasswd, ChangesOnlyThePasswordAndKeepsTheMasterRule) {
  UserSuite suite;
  suite.write_users(
      {{"MASTERS", "VARN"}, {"CLERK", "OLD"}, {"DEMO USER", "DU"}, {"DEMO USER", "DEMOPW"}});
  ASSERT_EQ(suite.run({"passwd", "CLERK"}, "NEWPW\n").status, kExitDone);
  // As F2 does to a record that begins with MASTER: its name becomes MASTER.
  ASSERT_EQ(suite.run({"passwd", "MASTERS"}, "KEY1\r\n").status, kExitDone);
  // With the name in two records the tool will not choose one, and the table must stay as it is;
  // the full comparison at the end would show a stored X.
  const ToolRun twice = suite.run({"passwd", "DEMO USER"}, "X\n");
  EXPECT_EQ(twice.status, kExitRefused);
  EXPECT_EQ(twice.err,
            "varnpas-user: \"DEMO USER\" is stored in records 3 and 4 of \\VARNPOS\\VARNPAS.CFG: "
            "say which with --record\n");
  ASSERT_EQ(suite.run({"passwd", "DEMO USER", "--record", "4"}, "DEMO2\n").status, kExitDone);
  // Record 2 holds CLERK. The number narrows the search but does not replace the name, so a wrong
  // number cannot change another user's password.
  const ToolRun wrong = suite.run({"passwd", "DEMO USER", "--record", "2"}, "X\n");
  EXPECT_EQ(wrong.status, kExitRefused);
  EXPECT_EQ(wrong.err,
            "varnpas-user: record 2 of \\VARNPOS\\VARNPAS.CFG does not hold \"DEMO USER\"\n");
  const ToolRun nobody = suite.run({"passwd", "NOBODY"}, "X\n");
  EXPECT_EQ(nobody.status, kExitRefused);
  EXPECT_EQ(nobody.err, "varnpas-user: no user \"NOBODY\" in \\VARNPOS\\VARNPAS.CFG\n");

  // The rows were written with these fixed dates and times, so finding them again shows that
  // passwd leaves both dates, the time and the program alone.
  const std::string tail = "|2024-05-06|2024-05-06|10:00:00|VARNPOS||\n";
  // The entire output is compared, in record order. KEY1 was typed with a carriage return before
  // the line end, and it is stored without it. Of the two DEMO USER records only record 4 has
  // changed.
  EXPECT_EQ(suite.records(), " |MASTER|" + stored_hex("KEY1") + tail + " |CLERK|" +
                                 stored_hex("NEWPW") + tail + " |DEMO USER|" + stored_hex("DU") +
                                 tail + " |DEMO USER|" + stored_hex("DEMO2") + tail + "size " +
                                 std::to_string(290 + 4 * 130 + 1) + "\n");
}

TEST(UserToolMark, MarksAndUnmarksOneRecord) {
  UserSuite suite;
  ASSERT_EQ(suite.run({"mark", "MASTER"}).status, kExitDone);
  ASSERT_EQ(suite.run({"mark", "DEMO USER", "--record", "3"}).status, kExitDone);
  // Record 3 is marked by now, yet the name still counts as stored twice: a marked record remains
  // a candidate.
  EXPECT_EQ(suite.run({"mark", "DEMO USER"}).status, kExitRefused);
  std::string records = suite.records();
  // Nine characters cover the mark column, the bar, MASTER and the closing bar.
  EXPECT_EQ(records.substr(0, 9), "*|MASTER|");
  EXPECT_NE(records.find("\n |DEMO USER|" + stored_hex("DU")), std::string::npos) << records;
  EXPECT_NE(records.find("\n*|DEMO USER|" + stored_hex("DEMOPW")), std::string::npos) << records;
  ASSERT_EQ(suite.run({"unmark", "MASTER"}).status, kExitDone);
  // Unmarking a record that carries no mark succeeds and changes nothing, so a script may repeat
  // it.
  ASSERT_EQ(suite.run({"unmark", "MASTER"}).status, kExitDone);
  EXPECT_EQ(suite.records().substr(0, 9), " |MASTER|");
}

}  // namespace
}  // namespace varn::user_tool
