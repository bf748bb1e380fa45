// An add writes the new user whole in its append, and an edit its changed
// fields in one write of the record: a fault at any write, sync or rename of
// either, or the station killed at any of them, leaves the table as it was or
// with the whole change. The independent reader and the checker read it
// alike, no record is blank, no user is without a password, and the next add
// works at once. A table the user may not write says "write error" and why.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <cstring>

#include "passwords/password_browser.h"
#include "platform/files/fault_plan.h"
#include "support/change_faults.h"
#include "support/other_user.h"
#include "support/password_fixture.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using namespace key;

// One change made through the browser: its keys after the sign-in, and
// the records it makes of those before. Each run n types its own values, so
// that every run changes the table.
struct Flow {
  const char* name;
  std::function<void(PlatformStack&, int n)> type_keys;
  std::function<std::vector<std::string>(std::vector<std::string>, int n)> change;
};

// The record an add of the user makes, at the time the first records were
// made (each run starts at that time), the form's other fields left blank.
std::string user_record(const PasswordRecord& like, const std::string& name, const std::string& password) {
  return " " + pad(name, 30) + stored(password) + like.date() + like.last_date() + like.last_time() +
         pad("", 68);
}

class WholeRecordsTest : public PasswordTest {
 protected:
  // The fixture clock's start, when the first records are made.
  static LocalTime start() { return {Date::from_ymd(2026, 12, 20), 10, 30, 0}; }

  void SetUp() override {
    make_module();
    platform.tables.close_all();
  }

  std::vector<std::string> raw() const { return raw_records(pos_table()); }

  // The flows: an add, and an edit of the first demonstration record's
  // password, name and comment.
  static std::vector<Flow> flows() {
    return {
        {"add",
         [](PlatformStack& s, int n) {
           const std::string password = "PW" + std::to_string(n), name = "USER " + std::to_string(n);
           s.type({kCtrlN, password.c_str(), kEnter, name.c_str(), kCtrlW, kEscape});
         },
         [](std::vector<std::string> r, int n) {
           r.push_back(user_record(PasswordRecord(r.front()), "USER " + std::to_string(n), "PW" + std::to_string(n)));
           return r;
         }},
        {"edit",
         [](PlatformStack& s, int n) {
           const std::string password = "OT" + std::to_string(n), name = "RENAMED " + std::to_string(n),
                             comment = "CHANGED " + std::to_string(n);
           s.type({kDown, kF2, kHome, kCtrlY, password.c_str(), kEnter, kHome, kCtrlY, name.c_str(),
                   kEnter, kEnter, kEnter, kHome, kCtrlY, comment.c_str(), kEnter, kEscape});
         },
         [](std::vector<std::string> r, int n) {
           std::string& demo = r[1];
           demo.replace(1, 30, pad("RENAMED " + std::to_string(n), 30));
           demo.replace(31, 7, stored("OT" + std::to_string(n)));
           demo.replace(90, 40, pad("CHANGED " + std::to_string(n), 40));
           return r;
         }},
    };
  }

  // Runs the flow on this station: the table opened as the menu opens it,
  // the sign-in, the keys, the tables closed. Answers the message of the
  // run-time error that ended it, or "".
  std::string run(const Flow& flow, int n) {
    clock.set_local(start());
    return run_to_end(*this, [&] {
      if (!open_password_table(platform, kPos)) return;
      sign_in();
      flow.type_keys(*this, n);
      run_password_browser(platform, theme, session, context_help, kPos);
    });
  }

  // The table is the one before or the one after the change, whole; the
  // independent reader and the checker agree with it; no record is blank
  // and every user has a name and a password. A station killed between an
  // append's record and its count leaves the record past the count, where
  // no reader sees it and the next append writes over it: there it must be
  // the whole new record too, and the checker's note of it is expected.
  void expect_before_or_after(const std::vector<std::string>& before,
                              const std::vector<std::string>& after) {
    const std::vector<std::string> now = raw();
    EXPECT_TRUE(now == before || now == after) << "the table holds " << now.size() << " records";
    const std::string bytes = read_bytes(pos_table());
    const size_t end_of_records = get_u16(bytes, 8) + now.size() * get_u16(bytes, 10);
    const bool beyond = bytes.size() > end_of_records + 1;
    if (beyond) {
      ASSERT_EQ(after.size(), now.size() + 1);
      EXPECT_EQ(bytes.substr(end_of_records, after.back().size()), after.back());
    }
    // The reader's lines: deleted|NAME|PASSWORD as hex|..., then the size.
    const std::string read = read_with_python_dbf(pos_table());
    size_t lines = 0;
    for (size_t at = 0, end; (end = read.find('\n', at)) != std::string::npos; at = end + 1, ++lines) {
      const std::string line = read.substr(at, end - at);
      if (line.starts_with("size ")) continue;
      std::vector<std::string> fields(1);
      for (char c : line) {
        if (c == '|') fields.emplace_back();
        else fields.back().push_back(c);
      }
      ASSERT_EQ(fields.size(), 9u) << line;
      EXPECT_FALSE(fields[1].empty() || fields[2].empty())
          << "the reader finds a user without a name or a password: " << line;
    }
    EXPECT_EQ(lines, now.size() + 1) << read;
    for (const std::string& r : now) {
      const PasswordRecord record(r);
      EXPECT_NE(record.name(), pad("", 30)) << "a blank record";
      EXPECT_NE(record.password(), pad("", 7)) << "a user without a password";
    }
    const std::string checked = checker_errors_about(drive.path(), "VARNPAS.CFG");
    if (beyond)
      EXPECT_NE(checked.find("the file holds 1 record past the header's count of " + std::to_string(now.size())),
                std::string::npos)
          << checked;
    else
      EXPECT_EQ(checked, "");
  }

  int runs = 0;  // the number of the last run
};

TEST_F(WholeRecordsTest, AFaultAtAnyWriteSyncOrRenameLeavesTheTableAsItWasOrWhollyChanged) {
  for (const Flow& flow : flows()) {
    for (const FileFault& f : kChangeFaults) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(flow.name) + ": call " + std::to_string(nth) + " of its kind failing with " +
                     std::strerror(f.error));
        ASSERT_LT(nth, 10) << "the change never went through";
        const std::vector<std::string> before = raw();
        const std::vector<std::string> after = flow.change(before, ++runs);
        std::string error;
        {
          ScopedFault fault(Fault(f.call, nth, f.error).on_paths_with("VARNPAS.CFG").after_writing(3));
          error = run(flow, runs);
        }
        expect_before_or_after(before, after);
        if (error.empty()) {
          EXPECT_EQ(raw(), after);
          break;
        }
        EXPECT_NE(error.find("write error \\VARNPOS\\VARNPAS.CFG: " + std::string(std::strerror(f.error))),
                  std::string::npos)
            << error;
        EXPECT_EQ(raw(), before);
        // The next run of the same change works at once.
        EXPECT_EQ(run(flow, runs), "");
        EXPECT_EQ(raw(), after);
      }
    }
  }
}

// Another station's program on the same drive, tables opened shared.
struct StationProgram : ProgramStack {
  explicit StationProgram(const std::filesystem::path& root) : ProgramStack(root) {
    theme.colours = colour_table();
    platform.tables.set_exclusive(false);
  }
};

TEST_F(WholeRecordsTest, AStationKilledAtAnyWriteSyncOrRenameLeavesTheTableAsItWasOrWhollyChanged) {
  const std::filesystem::path root = drive.path();
  for (const Flow& flow : flows()) {
    for (const FileCall call : kChangeCalls) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(std::string(flow.name) + ": killed at " + call_name(call) + " " + std::to_string(nth));
        ASSERT_LT(nth, 10) << "the station was never let finish";
        const std::vector<std::string> before = raw();
        const int n = ++runs;
        const std::vector<std::string> after = flow.change(before, n);
        Station station([&](StationLink&) {
          StationProgram s(root);
          FaultPlan::arm(Fault(call, nth, 0).on_paths_with("VARNPAS.CFG").run_first([] { ::raise(SIGKILL); }));
          if (!open_password_table(s.platform, kPos)) return 1;
          s.type({"VARN", kEnter});
          flow.type_keys(s, n);
          run_password_browser(s.platform, s.theme, s.session, {}, kPos);
          s.platform.tables.close_all();
          return 0;
        });
        const int status = station.wait();
        expect_before_or_after(before, after);
        if (status == 0) {
          EXPECT_EQ(raw(), after);
          break;
        }
        ASSERT_EQ(status, 128 + SIGKILL);
        // The next run of the change works at once.
        const std::vector<std::string> next = flow.change(raw(), ++runs);
        EXPECT_EQ(run(flow, runs), "");
        EXPECT_EQ(raw(), next);
      }
    }
  }
}

// A table the user may not write is opened read-only: an add, an edit and
// a mark each end on the write error with the system's reason, and the
// table stays as it was.
TEST_F(WholeRecordsTest, ATableTheUserCannotWriteSaysWriteErrorAndWhy) {
  for (const auto& path : {drive.path(), drive / "VARNPOS"}) std::filesystem::permissions(path, std::filesystem::perms(0755));
  std::filesystem::permissions(pos_table(), std::filesystem::perms(0644));
  const std::string before = read_bytes(pos_table());
  const std::filesystem::path root = drive.path();
  int messages[2];
  ASSERT_EQ(::pipe(messages), 0);
  const int status = as_other_user([&] {
    ::close(messages[0]);
    const struct {
      const char* what;
      std::initializer_list<Keys> keys;
    } changes[] = {
        {"Ctrl N", {kCtrlN, "PW", kEnter, "SOMEONE", kCtrlW}},
        {"F2", {kF2, kHome, kCtrlY, "OTHER", kCtrlW}},
        {"Ctrl U", {kCtrlU}},
    };
    for (const auto& c : changes) {
      StationProgram s(root);
      std::string said = std::string(c.what) + ": ";
      try {
        s.platform.tables.select(1);
        if (!s.platform.tables.use(std::string(kPos) + "VARNPAS.CFG")) return 2;
        s.type({"VARN", kEnter});
        s.type(c.keys);
        run_password_browser(s.platform, s.theme, s.session, {}, kPos);
        said += "nothing";
      } catch (const Break& b) {
        said += b.message;
      }
      said += "\n";
      if (::write(messages[1], said.data(), said.size()) != static_cast<ssize_t>(said.size())) return 3;
    }
    return 0;
  });
  ::close(messages[1]);
  std::string said;
  char buf[4096];
  for (ssize_t n; (n = ::read(messages[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(messages[0]);
  ASSERT_EQ(status, 0) << said;
  size_t at = 0;
  for (const char* what : {"Ctrl N", "F2", "Ctrl U"}) {
    SCOPED_TRACE(what);
    const size_t end = said.find('\n', at);
    ASSERT_NE(end, std::string::npos) << said;
    const std::string line = said.substr(at, end - at);
    EXPECT_TRUE(line.starts_with(std::string(what) + ": Proc PASFUNCT line ")) << line;
    EXPECT_TRUE(line.ends_with(", write error \\VARNPOS\\VARNPAS.CFG: Permission denied")) << line;
    at = end + 1;
  }
  EXPECT_EQ(read_bytes(pos_table()), before);
}

}  // namespace
}  // namespace varn::testing
