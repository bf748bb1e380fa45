// varnpas-user beside other stations and under faults: a station (a forked
// process on the table engine) holding the record or the whole table, a
// user who may not write the table, a terminal that types the password,
// and every write of add, passwd and mark failing in turn: the table is
// always as it was or as it is after the change, as the independent reader
// sees it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/db/dbf_table.h"
#include "platform/files/fault_plan.h"
#include "support/other_user.h"
#include "support/station.h"
#include "user_tool/user_tool_fixture.h"

namespace varn::user_tool {
namespace {

// A station with the table open as varnpas opens it (exclusive or shared),
// holding the lock of record (0: none) until told to go on.
testing::Station holding_station(const UserSuite& suite, bool exclusive, uint32_t record) {
  const std::filesystem::path table = suite.table();
  return testing::Station([table, exclusive, record](testing::StationLink& link) {
    auto opened = db::DbfTable::open(table, exclusive);
    if (!opened) return 1;
    if (record != 0 && !(*opened)->lock_record(record)) return 2;
    link.report("holding");
    link.receive();
    if (record != 0) (*opened)->unlock_record(record);
    link.report("released");
    link.receive();
    return 0;
  });
}

TEST(UserToolStations, ARecordAStationHoldsIsWaitedForThenRefusedNamingTheHold) {
  UserSuite suite;
  testing::Station station = holding_station(suite, false, 3);
  ASSERT_EQ(station.read_line(), "holding");
  const std::string before = suite.records();
  const ToolRun refused = suite.run({"mark", "DEMO USER", "--record", "3", "--wait", "0.2"});
  EXPECT_EQ(refused.status, kExitRefused);
  EXPECT_EQ(refused.err,
            "varnpas-user: \\VARNPOS\\VARNPAS.CFG: record 3 is locked by another station (waited "
            "0.2 s)\n");
  // Another record of the same table is free.
  EXPECT_EQ(suite.run({"passwd", "MASTER", "--wait", "0"}, "N3W\n").status, kExitDone);
  EXPECT_EQ(suite.records().substr(suite.records().find('\n')), before.substr(before.find('\n')));

  // Released while the tool waits: the mark is made.
  ToolRun waited;
  std::thread tool([&] {
    waited = suite.run({"mark", "DEMO USER", "--record", "3", "--wait", "10"});
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  station.send("go");
  tool.join();
  EXPECT_EQ(station.read_line(), "released");
  EXPECT_EQ(waited.status, kExitDone) << waited.err;
  EXPECT_NE(suite.records().find("\n*|DEMO USER|" + stored_hex("DEMOPW")), std::string::npos)
      << suite.records();
  station.send("end");
  EXPECT_EQ(station.wait(), 0);
}

TEST(UserToolStations, ATableAStationHoldsExclusivelyIsRefusedForEveryCommand) {
  UserSuite suite;
  testing::Station station = holding_station(suite, true, 0);
  ASSERT_EQ(station.read_line(), "holding");
  const std::string before = suite.table_bytes();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"list"}, {"add", "NEW"}, {"passwd", "MASTER"}, {"unmark", "MASTER"}}) {
    std::vector<std::string> waiting = args;
    waiting.insert(waiting.end(), {"--wait", "0.1"});
    const ToolRun run = suite.run(waiting, "PW\n");
    EXPECT_EQ(run.status, kExitRefused) << args[0];
    EXPECT_EQ(
        run.err,
        "varnpas-user: \\VARNPOS\\VARNPAS.CFG: held exclusively by another station (the table is "
        "opened by it alone) (waited 0.1 s)\n");
  }
  EXPECT_EQ(suite.table_bytes(), before);
  station.send("go");
  EXPECT_EQ(station.read_line(), "released");
  station.send("end");
  EXPECT_EQ(station.wait(), 0);
}

TEST(UserToolStations, AUserWhoMayNotWriteTheTableChangesNothing) {
  UserSuite suite;
  ::chmod(suite.root().c_str(), 0755);
  ::chmod((suite.root() / "VARNPOS").c_str(), 0755);
  ::chmod(suite.table().c_str(), 0644);
  const std::string before = suite.table_bytes();
  const int status = testing::as_other_user([&] {
    const ToolRun listed = suite.run({"list"});
    if (listed.status != kExitDone) return 10;
    const ToolRun run = suite.run({"passwd", "MASTER"}, "N3W\n");
    if (run.status != kExitCannotRun) return 20 + run.status;
    return run.err.find("VARNPAS.CFG") != std::string::npos ? 0 : 30;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(suite.table_bytes(), before);
}

// Every write of a change failing in turn (at once, or after part of its
// bytes), until the change is made.
TEST(UserToolStations, AFailedWriteLeavesTheTableAsItWasOrAsAfter) {
  struct Change {
    std::vector<std::string> args;
    std::string input;
    std::string after;  // what the reader then shows of the changed record
  };
  const std::vector<Change> changes = {
      {{"add", "NEW CLERK", "--comment", "shop 2"},
       "K3Y\n",
       " |NEW CLERK|" + stored_hex("K3Y") + "|"},
      {{"passwd", "MASTER"}, "N3W\n", " |MASTER|" + stored_hex("N3W") + "|"},
      {{"mark", "DEMO USER", "--record", "2"}, "", "*|DEMO USER|" + stored_hex("DU") + "|"},
  };
  for (const Change& c : changes) {
    for (size_t partial : {size_t{0}, size_t{40}}) {
      SCOPED_TRACE(c.args[0] + (partial > 0 ? " (part written)" : ""));
      bool done = false;
      for (int nth = 1; nth < 20 && !done; ++nth) {
        SCOPED_TRACE(nth);
        UserSuite suite;
        const std::string before = suite.records();
        ToolRun run;
        {
          ScopedFault fault(Fault(FileCall::write, nth, ENOSPC)
                                .after_writing(partial)
                                .on_paths_with("VARNPAS.CFG"));
          run = suite.run(c.args, c.input);
        }
        const std::string now = suite.records();
        if (run.status == kExitDone) {
          done = true;
          EXPECT_NE(now.find(c.after), std::string::npos) << now;
        } else {
          EXPECT_EQ(run.status, kExitCannotRun) << run.err;
          EXPECT_NE(run.err.find("[errno 28]"), std::string::npos) << run.err;
          EXPECT_EQ(now, before);
        }
        // The next change works at once.
        EXPECT_EQ(suite.run({"unmark", "MASTER"}).status, kExitDone);
      }
      EXPECT_TRUE(done);
    }
  }
}

// The records as the reader shows them, without the file's size (a record
// written past the count is no record to any reader).
std::string records_only(const std::string& reader_output) {
  return reader_output.substr(0, reader_output.rfind("size "));
}

// The tool killed before each write of an add in turn: no user or the whole
// user, and the next add at once.
TEST(UserToolStations, AnAddKilledAtAnyWriteLeavesNoUserOrTheWholeUser) {
  bool completed = false;
  int killed = 0;
  for (int nth = 1; nth < 10 && !completed; ++nth) {
    SCOPED_TRACE(nth);
    UserSuite suite;
    const std::string before = records_only(suite.records());
    testing::Station station([&](testing::StationLink&) {
      FaultPlan::arm(Fault(FileCall::write, nth, 0).on_paths_with("VARNPAS.CFG").run_first([] {
        ::kill(::getpid(), SIGKILL);
      }));
      return suite.run({"add", "NEW CLERK"}, "K3Y\n").status;
    });
    const int status = station.wait();
    const std::string now = records_only(suite.records());
    if (status == 0) {
      completed = true;
    } else {
      EXPECT_EQ(status, 128 + SIGKILL);
      EXPECT_EQ(now, before);
      ++killed;
    }
    ASSERT_EQ(suite.run({"add", "NEXT CLERK"}, "N3XT\n").status, kExitDone);
    const std::string after = records_only(suite.records());
    EXPECT_NE(after.find("\n |NEXT CLERK|" + stored_hex("N3XT") + "|"), std::string::npos) << after;
    EXPECT_EQ(after.find("||None|None"), std::string::npos) << after;  // no blank record
  }
  EXPECT_TRUE(completed);
  EXPECT_GE(killed, 2);  // before the record, and before the count
}

// The tool on a terminal: the password is asked for twice, nothing typed is
// echoed, and two that differ are refused.
TEST(UserToolStations, OnATerminalThePasswordIsTypedTwiceWithoutEcho) {
  UserSuite suite;
  for (const auto& [second, expected] : {std::pair{"S3CRET", kExitDone}, {"OTHER", kExitRefused}}) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int prompts[2];
    ASSERT_EQ(::pipe(prompts), 0);
    FILE* err = ::fdopen(prompts[1], "w");
    FILE* out = std::tmpfile();
    int status = -1;
    std::thread tool([&] {
      std::vector<std::string> args = {"varnpas-user", "--drive", suite.root().string(),
                                       "--module",     "VARNPOS", "passwd",
                                       "MASTER"};
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      char* environment[] = {nullptr};
      status = run_user_tool(static_cast<int>(args.size()), argv.data(), environment, terminal, out,
                             err);
      std::fclose(err);
    });
    testing::LineReader said(prompts[0]);
    auto prompt = [&](const std::string& text) {
      std::string got;
      char c;
      while (got.size() < text.size() && ::read(prompts[0], &c, 1) == 1) got += c;
      return got == text;
    };
    EXPECT_TRUE(prompt("Password: "));
    (void)!::write(master, "S3CRET\n", 7);
    EXPECT_TRUE(prompt("Password again: "));
    (void)!::write(master, second, std::strlen(second));
    (void)!::write(master, "\n", 1);
    std::string rest;
    while (std::optional<std::string> line = said.next()) rest += *line + "\n";
    tool.join();
    std::fclose(out);
    // What the terminal shows: the line ends only, never a typed character.
    char shown[256];
    const ssize_t n = ::read(master, shown, sizeof shown);
    EXPECT_EQ(std::string(shown, n > 0 ? static_cast<size_t>(n) : 0), "\r\n\r\n");
    EXPECT_EQ(status, expected) << rest;
    EXPECT_EQ(rest, expected == kExitDone ? "" : "varnpas-user: the two passwords typed differ\n");
    ::close(prompts[0]);
    ::close(terminal);
    ::close(master);
  }
  EXPECT_NE(suite.records().find(" |MASTER|" + stored_hex("S3CRET") + "|"), std::string::npos)
      << suite.records();
}

}  // namespace
}  // namespace varn::user_tool
