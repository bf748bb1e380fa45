// An install (FOPENPAS making a module's password table) cut short at every
// step: each write, sync and rename failed in turn, a station killed at
// each, and a station stalled at each past the age at which a temporary
// counts as a killed station's leftover. The module has no table or a whole
// one, and the next install works at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>

#include "passwords/password_table_open.h"
#include "platform/files/fault_plan.h"
#include "platform/files/leftovers.h"
#include "support/error_answers.h"
#include "support/password_fixture.h"
#include "support/station.h"

namespace varn::testing {
namespace {

constexpr FileCall kSteps[] = {FileCall::write, FileCall::sync, FileCall::rename};

const char* name_of(FileCall call) {
  switch (call) {
    case FileCall::write: return "write";
    case FileCall::sync: return "sync";
    case FileCall::rename: return "rename";
    default: return "other";
  }
}

class InstallFaultsTest : public PasswordTest {
 protected:
  InstallFaultsTest() {
    // A directory or file that cannot be made ends nothing: the routine goes on.
    ErrorAnswers::install(platform.errors).open = [](const RuntimeError&) { return ErrorReply::skip(); };
    std::filesystem::create_directories(drive / "VARNPOS");
  }

  // FOPENPAS to its end, or to the break of a run-time error.
  bool install() {
    try {
      return open_password_table(platform, kPos);
    } catch (const Break&) {
      return false;
    }
  }

  // How many calls of the kind an install makes.
  int calls_of_install(FileCall call) {
    FaultPlan::arm(Fault(call, INT_MAX, EIO));
    EXPECT_TRUE(install());
    const int calls = FaultPlan::calls();
    FaultPlan::disarm();
    start_over();
    return calls;
  }

  // The module as before the install (no table) or after it (a whole table
  // whose master record can be matched; no record blank).
  void expect_no_table_or_a_whole_one() {
    if (!std::filesystem::exists(pos_table())) return;
    EXPECT_EQ(read_bytes(pos_table()).size(), 290u + 3 * 130 + 1);
    const auto records = pos_records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].name(), pad("MASTER", 30));
    EXPECT_EQ(records[0].password(), stored("VARN"));
    for (const PasswordRecord& r : records) EXPECT_NE(r.password(), pad("", 7));
  }

  // The next install works at once: a whole table, whatever was left.
  void expect_the_next_install_to_work() {
    const auto t0 = clock.now();
    ASSERT_TRUE(install());
    EXPECT_LT(clock.now() - t0, std::chrono::seconds(1));
    expect_no_table_or_a_whole_one();
    EXPECT_TRUE(std::filesystem::exists(pos_table()));
  }

  void start_over() {
    platform.tables.close_all();
    remove_table();
  }
  std::vector<std::filesystem::path> temporaries() const {
    std::vector<std::filesystem::path> found;
    for (const auto& directory : {drive.path(), drive / "VARNPOS"})
      for (const auto& e : std::filesystem::directory_iterator(directory))
        if (is_temporary_name(e.path().filename().string())) found.push_back(e.path());
    return found;
  }
  // Makes every temporary older than a killed station's leftover must be.
  void age_temporaries() const {
    const struct timespec long_ago[2] = {{1000, 0}, {1000, 0}};
    for (const auto& path : temporaries())
      ::utimensat(AT_FDCWD, path.c_str(), long_ago, AT_SYMLINK_NOFOLLOW);
  }
  int remove_leftovers() const {
    return remove_stale_leftovers(drive.path()) + remove_stale_leftovers(drive / "VARNPOS");
  }
};

TEST_F(InstallFaultsTest, EachFailedWriteSyncOrRenameLeavesNoTableOrAWholeOneAndNothingElse) {
  for (FileCall step : kSteps) {
    const int calls = calls_of_install(step);
    ASSERT_GT(calls, 0) << name_of(step);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(name_of(step)) + " " + std::to_string(n) + " of " +
                   std::to_string(calls));
      FaultPlan::arm(Fault(step, n, EIO));
      install();
      FaultPlan::disarm();
      platform.tables.close_all();
      expect_no_table_or_a_whole_one();
      EXPECT_EQ(temporaries(), std::vector<std::filesystem::path>{});
      remove_table();
      expect_the_next_install_to_work();
      start_over();
    }
  }
  // The table the last install made, as the independent reader sees it.
  ASSERT_TRUE(install());
  platform.tables.close_all();
  const std::string lines = read_with_python_dbf(pos_table());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 4) << "three records and the size: " << lines;
  EXPECT_NE(lines.find("size 681\n"), std::string::npos) << lines;
  EXPECT_EQ(lines.rfind(" |MASTER|" + hex_of(scramble_password("VARN")) + "|", 0), 0u) << lines;
}

TEST_F(InstallFaultsTest, AStationKilledAtEachWriteSyncOrRenameLeavesNoTableOrAWholeOneThatBlocksNothing) {
  for (FileCall step : kSteps) {
    const int calls = calls_of_install(step);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(name_of(step)) + " " + std::to_string(n) + " of " +
                   std::to_string(calls));
      Station killed([&](StationLink&) {
        FaultPlan::arm(Fault(step, n, 0).run_first([] { ::raise(SIGKILL); }));
        return open_password_table(platform, kPos) ? 0 : 1;
      });
      ASSERT_EQ(killed.wait(), 128 + SIGKILL);
      expect_no_table_or_a_whole_one();
      remove_table();
      // What the killed station left never stands in the way...
      expect_the_next_install_to_work();
      start_over();
      // ...and goes as soon as it is stale: nobody holds it.
      const size_t left = temporaries().size();
      age_temporaries();
      EXPECT_EQ(remove_leftovers(), static_cast<int>(left));
      EXPECT_EQ(temporaries(), std::vector<std::filesystem::path>{});
    }
  }
}

// A station stalled at any step of its install, for longer than a killed
// station's leftovers are kept, loses none of its temporaries to another
// station's clean-up, and ends with its table whole.
TEST_F(InstallFaultsTest, AStationStalledAtEachStepKeepsItsTemporariesAndEndsWithAWholeTable) {
  for (FileCall step : kSteps) {
    const int calls = calls_of_install(step);
    for (int n = 1; n <= calls; ++n) {
      SCOPED_TRACE(std::string(name_of(step)) + " " + std::to_string(n) + " of " +
                   std::to_string(calls));
      Station stalled([&](StationLink& link) {
        FaultPlan::arm(Fault(step, n, 0).run_first([&link] {
          link.report("stalled");
          link.receive();
        }));
        const bool opened = open_password_table(platform, kPos);
        FaultPlan::disarm();
        return opened ? 0 : 1;
      });
      ASSERT_EQ(stalled.read_line(), "stalled");
      const size_t held = temporaries().size();
      age_temporaries();
      EXPECT_EQ(remove_leftovers(), 0);
      EXPECT_EQ(temporaries().size(), held);
      stalled.send("go");
      EXPECT_EQ(stalled.wait(), 0);
      expect_no_table_or_a_whole_one();
      EXPECT_TRUE(std::filesystem::exists(pos_table()));
      EXPECT_EQ(temporaries(), std::vector<std::filesystem::path>{});
      start_over();
    }
  }
}

}  // namespace
}  // namespace varn::testing
