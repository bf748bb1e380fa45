// A note save changes the note, its date and its user as one: a fault at any
// write, sync or rename of the save, or the station killed at any of them,
// leaves the help record as it was or wholly saved (the memo file given
// back byte for byte when the table's write fails), read alike by the
// independent reader, the index verifier and the checker; the next save
// works at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "platform/db/ntx_verifier.h"
#include "platform/files/fault_plan.h"
#include "support/change_faults.h"
#include "support/error_answers.h"
#include "support/help_fixture.h"
#include "support/python_reader.h"
#include "support/station.h"

namespace varn::testing {
namespace {

// The record's note, date and user.
struct Saved {
  std::string note, lastdate, lastuser;
  bool operator==(const Saved&) const = default;
};

// One save in the note editor: its keys and the note it makes of the one
// before. Each run n saves as a user of its own, so that every run changes
// the record.
struct Save {
  const char* name;
  std::function<void(PlatformStack&, int n)> type_keys;
  std::function<std::string(const std::string& note, int n)> note_after;
};

const Save kSaves[] = {
    {"a changed note",
     [](PlatformStack& s, int n) {
       const std::string more = " run " + std::to_string(n);
       s.type({key::kCtrlPgDn, more.c_str(), key::kCtrlW});
     },
     [](const std::string& note, int n) { return note + " run " + std::to_string(n); }},
    {"the note saved unchanged", [](PlatformStack& s, int) { s.type({key::kCtrlW}); },
     [](const std::string& note, int) { return note; }},
};

std::string user_of_run(int n) { return "MASTER " + std::to_string(n); }

// The files of the help table.
struct Files {
  std::string table, memo, index;
  bool operator==(const Files&) const = default;
};

class NoteSaveTest : public HelpTest {
 protected:
  void SetUp() override {
    make_help_table();
    add_note("NOTES", "", "the note as it was");
    type({key::kEscape});
    help("NOTES");  // builds the index
    // A write error ends the help call with its message.
    ErrorAnswers::install(platform.errors).database = [](const RuntimeError& e) -> ErrorReply {
      throw Break{e.description + " " + ErrorDispatch::file_and_cause(e)};
    };
  }

  Saved saved() {
    const std::vector<HelpRecord> r = records();
    EXPECT_EQ(r.size(), 1u);
    return r.empty() ? Saved{} : Saved{r[0].note, r[0].lastdate, r[0].lastuser};
  }
  Saved after(const Save& save, const Saved& before, int n) const {
    return {save.note_after(before.note, n), today(), pad(user_of_run(n), 30)};
  }
  Files files() const {
    const auto dir = drive.path() / "VARN";
    return {read_bytes(dir / "VARNHELP.DBF"), read_bytes(dir / "VARNHELP.DBT"), read_bytes(dir / "VARNHELP.NTX")};
  }

  // Runs the save as this station; answers the message of the error that
  // ended it, or "".
  std::string run(const Save& save, int n) {
    session.signed_in_user = user_of_run(n);
    save.type_keys(*this, n);
    return run_to_end(*this, [&] { help("NOTES"); });
  }

  // The record as before or as after the save, as the engine, the
  // independent reader, the index verifier and the checker read it.
  void expect_before_or_after(const Saved& before, const Saved& after) {
    const Saved now = saved();
    EXPECT_TRUE(now == before || now == after) << "note \"" << now.note << "\", user \"" << now.lastuser << "\"";
    std::string date = now.lastdate;
    if (!date.empty() && date != "        ")
      date = date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2);
    else
      date.clear();
    std::string user = now.lastuser;
    user.erase(user.find_last_not_of(' ') + 1);
    EXPECT_EQ(python_reader_output("tests/help/read_help_table.py", drive / "VARN" / "VARNHELP.DBF"),
              "VARNPAS|NOTES||" + now.note + "|" + date + "|" + user + "\n");
    auto report = db::verify_ntx(drive / "VARN" / "VARNHELP.NTX");
    ASSERT_TRUE(report) << report.status().message();
    EXPECT_EQ(report->entries, 1u);
    EXPECT_EQ(checker_errors_about(drive.path(), "VARNHELP"), "");
  }

  int runs = 0;  // the number of the last run
};

TEST_F(NoteSaveTest, AFaultAtAnyWriteSyncOrRenameLeavesTheNoteAsItWasOrWhollySaved) {
  for (const Save& save : kSaves) {
    for (const FileFault& f : kChangeFaults) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(save.name) + ": call " + std::to_string(nth) + " of its kind failing with " +
                     std::strerror(f.error));
        ASSERT_LT(nth, 12) << "the save never went through";
        const Saved before = saved();
        const Files files_before = files();
        const int n = ++runs;
        std::string error;
        {
          // A partial write, as a disk that fills up in the middle of one.
          ScopedFault fault(Fault(f.call, nth, f.error).on_paths_with("VARNHELP").after_writing(3));
          error = run(save, n);
        }
        expect_before_or_after(before, after(save, before, n));
        if (error.empty()) {
          EXPECT_EQ(saved(), after(save, before, n));
          break;
        }
        EXPECT_NE(error.find("write error \\VARN\\VARNHELP."), std::string::npos) << error;
        EXPECT_NE(error.find(std::strerror(f.error)), std::string::npos) << error;
        // A failed write leaves every file as it was; a failed sync comes
        // after the whole save.
        if (f.call == FileCall::write) {
          EXPECT_EQ(saved(), before);
          EXPECT_TRUE(files() == files_before);
        } else {
          EXPECT_EQ(saved(), after(save, before, n));
        }
        // The next save works at once.
        const Saved now = saved();
        EXPECT_EQ(run(save, ++runs), "");
        EXPECT_EQ(saved(), after(save, now, runs));
      }
    }
  }
}

TEST_F(NoteSaveTest, AStationKilledAtAnyWriteSyncOrRenameLeavesTheNoteAsItWasOrWhollySaved) {
  const std::filesystem::path root = drive.path();
  for (const Save& save : kSaves) {
    for (const FileCall call : kChangeCalls) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(save.name) + ": killed at " + call_name(call) + " " + std::to_string(nth));
        ASSERT_LT(nth, 12) << "the station was never let finish";
        const Saved before = saved();
        const int n = ++runs;
        Station station([&](StationLink&) {
          StationProgram s(root);
          s.session.signed_in_user = user_of_run(n);
          FaultPlan::arm(Fault(call, nth, 0).on_paths_with("VARNHELP").run_first([] { ::raise(SIGKILL); }));
          save.type_keys(s, n);
          run_context_help(s.platform, s.theme, s.session, "NOTES", 0, "");
          s.platform.tables.close_all();
          return 0;
        });
        const int status = station.wait();
        expect_before_or_after(before, after(save, before, n));
        if (status == 0) {
          EXPECT_EQ(saved(), after(save, before, n));
          break;
        }
        ASSERT_EQ(status, 128 + SIGKILL);
        // The next save works at once.
        const Saved now = saved();
        EXPECT_EQ(run(save, ++runs), "");
        EXPECT_EQ(saved(), after(save, now, runs));
      }
    }
  }
}

}  // namespace
}  // namespace varn::testing
