#include "passwords/password_table_open.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/files/fault_plan.h"
#include "platform/files/leftovers.h"
#include "platform/files/temp_file.h"
#include "support/error_answers.h"
#include "support/password_fixture.h"
#include "support/station.h"

namespace varn::testing {
namespace {

using Tone = RecordingToneSink::Tone;

// The names of the temporaries in a directory.
std::vector<std::string> temporaries_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory))
    if (is_temporary_name(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

class PasswordTableOpenTest : public PasswordTest {
 protected:
  PasswordTableOpenTest() {
    // The error procedures hand a refused open back to the routine, which
    // tests the network-error flag.
    ErrorAnswers::install(platform.errors).open = [](const RuntimeError&) { return ErrorReply::skip(); };
  }
};

TEST_F(PasswordTableOpenTest, NewTableHoldsTheMasterAndTheTwoDemonstrationRecords) {
  platform.settings.master_password = "KEYS";
  platform.settings.sample_user = "TRIAL USER";
  platform.settings.sample_password_1 = "TU";
  platform.settings.sample_password_2 = "TRIALPW";
  clock.set_local({Date::from_ymd(2027, 3, 4), 9, 8, 7});
  std::filesystem::create_directories(drive / "VARNPOS");

  ASSERT_TRUE(open_password_table(platform, kPos));

  EXPECT_EQ(row_text(platform.screen, 24), pad("Password file not found...  Creating it...", 80));
  EXPECT_EQ(tones_heard(), (std::vector<Tone>{{52, 2}}));
  // Nothing is left in the current directory, nothing but the table in
  // the module directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive.path()),
                          std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive / "VARNPOS"),
                          std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(read_bytes(pos_table()).size(), 290u + 3 * 130 + 1);

  const auto records = pos_records();
  ASSERT_EQ(records.size(), 3u);
  const struct {
    const char* name;
    const char* password;
    const char* exclude;
    const char* comment;
  } expected[] = {
      {"MASTER", "KEYS", "", "INITIAL STARTUP"},
      {"TRIAL USER", "TU", "6,7", "DEMO USE OF EXCLUDE"},
      {"TRIAL USER", "TRIALPW", "6,7", "DEMO USE OF EXCLUDE"},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].password);
    const PasswordRecord& r = records[i];
    EXPECT_FALSE(r.deleted());
    EXPECT_EQ(r.name(), pad(expected[i].name, 30));
    EXPECT_EQ(r.password(), stored(expected[i].password));
    EXPECT_EQ(r.date(), "20270304");
    EXPECT_EQ(r.last_date(), "20270304");
    EXPECT_EQ(r.last_time(), "09:08:07");
    EXPECT_EQ(r.program(), pad("VARNPOS", 8));
    EXPECT_EQ(r.exclude(), pad(expected[i].exclude, 20));
    EXPECT_EQ(r.comment(), pad(expected[i].comment, 40));
  }

  // Open shared in work area 1, which is current: another station opens it too.
  EXPECT_EQ(platform.tables.selected(), 1);
  EXPECT_TRUE(platform.tables.used());
  EXPECT_EQ(platform.tables.reccount(), 3u);
  PlatformStack other_station(drive.path());
  Platform& other = other_station.platform;
  EXPECT_TRUE(other.tables.use("\\varnpos\\varnpas.cfg", false));
}

// The new table is written once, whole: its header and its three first
// records in one write of a new file (then given its name), and nothing
// else is written anywhere: no structure table on the disk.
TEST_F(PasswordTableOpenTest, AnInstallWritesTheWholeTableOnceAndNothingElse) {
  std::filesystem::create_directories(drive / "VARNPOS");
  {
    ScopedFault count(Fault(FileCall::write, 1000, EIO));
    ASSERT_TRUE(open_password_table(platform, kPos));
    EXPECT_EQ(FaultPlan::calls(), 1);
  }
  EXPECT_EQ(read_bytes(pos_table()).size(), 290u + 3 * 130 + 1);
  EXPECT_EQ(temporaries_in(drive.path()), std::vector<std::string>{});
}

// Where the file system offers neither a no-replace rename nor hard links
// (an SMB share; played here by the fault plan), the first install learns
// it, and the next makes the table under its name at once: created there
// (never over another's), filled under the build lock with its header
// last; a write that fails there leaves no table, and the next install
// works.
TEST_F(PasswordTableOpenTest, WhereATemporaryCouldOnlyBeCopiedTheTableIsMadeUnderItsName) {
  std::filesystem::create_directories(drive / "VARNPOS");
  FaultPlan::arm(Fault(FileCall::rename, 1, EINVAL).from_then_on());
  FaultPlan::add(Fault(FileCall::link, 1, EPERM).from_then_on());
  ASSERT_TRUE(open_password_table(platform, kPos));  // by a temporary, copied to its name
  platform.tables.close_all();
  const std::string first = read_bytes(pos_table());
  remove_table();

  FaultPlan::add(Fault(FileCall::write, 1, 0).run_first([&] {
    // The only write: the records, into the table under its own name.
    EXPECT_TRUE(std::filesystem::exists(pos_table()));
    EXPECT_EQ(temporaries_in(drive / "VARNPOS"), std::vector<std::string>{});
  }));
  ASSERT_TRUE(open_password_table(platform, kPos));
  platform.tables.close_all();
  EXPECT_EQ(read_bytes(pos_table()), first);
  remove_table();

  FaultPlan::add(Fault(FileCall::write, 2, ENOSPC).on_paths_with("VARNPOS").after_writing(10));
  EXPECT_FALSE(open_password_table(platform, kPos));
  EXPECT_FALSE(std::filesystem::exists(pos_table()));
  ASSERT_TRUE(open_password_table(platform, kPos));
  platform.tables.close_all();
  EXPECT_EQ(read_bytes(pos_table()), first);
  FaultPlan::disarm();
}

TEST_F(PasswordTableOpenTest, TheIndependentReaderReadsTheNewTable) {
  make_module();
  const std::string d = clock.local().date.dtos();
  const std::string iso = d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  const std::string t = clock.local().text();
  EXPECT_EQ(read_with_python_dbf(pos_table()),
            " |MASTER|553f4f4a|" + iso + "|" + iso + "|" + t + "|VARNPOS||INITIAL STARTUP\n"
            " |DEMO USER|4353|" + iso + "|" + iso + "|" + t + "|VARNPOS|6,7|DEMO USE OF EXCLUDE\n"
            " |DEMO USER|43434a4b4b51|" + iso + "|" + iso + "|" + t + "|VARNPOS|6,7|DEMO USE OF EXCLUDE\n"
            "size 681\n");
}

TEST(ProgramOfDirectory, BackslashesRemovedAndCutToEight) {
  EXPECT_EQ(program_of_directory("\\VARNPOS\\"), "VARNPOS");
  EXPECT_EQ(program_of_directory("\\VARNINVENT\\"), "VARNINVE");
  EXPECT_EQ(program_of_directory("\\SUITE\\POS\\"), "SUITEPOS");
  EXPECT_EQ(program_of_directory(""), "");
}

TEST_F(PasswordTableOpenTest, LongDirectoryNameIsCutInEveryFirstRecord) {
  make_module("VARNINVENT");
  for (const std::string& raw : raw_records(drive / "VARNINVENT" / "VARNPAS.CFG"))
    EXPECT_EQ(PasswordRecord(raw).program(), "VARNINVE");
}

TEST_F(PasswordTableOpenTest, ExistingTableIsOpenedAndNeverChanged) {
  make_module();
  add_user("SOMEONE", "PW");
  platform.tables.close_all();
  const std::string before = read_bytes(pos_table());
  clock.advance(std::chrono::hours(49));
  platform.screen.say(24, 0, "row 24 as it was");
  const std::string row24 = row_text(platform.screen, 24);

  ASSERT_TRUE(open_password_table(platform, kPos));
  EXPECT_EQ(platform.tables.reccount(), 4u);
  EXPECT_EQ(row_text(platform.screen, 24), row24);
  EXPECT_TRUE(tones_heard().empty());
  platform.tables.close_all();
  EXPECT_EQ(read_bytes(pos_table()), before);
}

TEST_F(PasswordTableOpenTest, TableHeldExclusivelyByAnotherStationAnswersFalse) {
  make_module();
  platform.tables.close_all();
  PlatformStack other_station(drive.path());
  Platform& other = other_station.platform;
  ASSERT_TRUE(other.tables.use("\\VARNPOS\\VARNPAS.CFG", true));

  platform.screen.move_cursor(5, 40);
  const auto t0 = clock.now();
  EXPECT_FALSE(open_password_table(platform, kPos));
  EXPECT_EQ(row_text(platform.screen, 6), pad("Password file being used exclusively...", 80));
  EXPECT_EQ(tones_heard(), (std::vector<Tone>{{3432, 2}, {2432, 3}, {4132, 2}, {52, 2}}));
  EXPECT_GE(clock.now() - t0, std::chrono::seconds(30));
  EXPECT_LT(clock.now() - t0, std::chrono::seconds(31));
  EXPECT_EQ(platform.tables.selected(), 1);
  EXPECT_FALSE(platform.tables.used());

  // A key ends the wait early and is consumed.
  tones.tones.clear();
  type({"x"});
  const auto t1 = clock.now();
  EXPECT_FALSE(open_password_table(platform, kPos));
  EXPECT_LT(clock.now() - t1, std::chrono::seconds(1));
  EXPECT_EQ(platform.keyboard.next_key(), 0);
  EXPECT_EQ(tones_heard().size(), 4u);
}

// Another station on the same drive, in this process: its own work areas
// exclude ours as another machine's would.
struct OtherStation : ProgramStack {
  explicit OtherStation(const std::filesystem::path& drive) : ProgramStack(drive) {
    platform.tables.set_exclusive(false);
    platform.settings.master_password = "THEIRS";
  }
};

TEST_F(PasswordTableOpenTest, ATableAnotherStationMadeMeanwhileStandsAndIsOpened) {
  std::filesystem::create_directories(drive / "VARNPOS");
  OtherStation other(drive.path());
  // While this station starts building, the other one makes the table.
  tones.on_tone = [&](int) {
    tones.on_tone = nullptr;
    ASSERT_TRUE(open_password_table(other.platform, kPos));
    other.platform.tables.close_all();
  };
  const std::string theirs_master = stored("THEIRS");

  ASSERT_TRUE(open_password_table(platform, kPos));
  const auto records = pos_records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].password(), theirs_master);
  EXPECT_EQ(platform.tables.reccount(), 3u);
  // Nothing of this station's own build is left behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive / "VARNPOS"),
                          std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(temporaries_in(drive.path()), std::vector<std::string>{});
}

TEST_F(PasswordTableOpenTest, ATableAnotherStationMadeAndHoldsExclusivelyIsNotOpened) {
  std::filesystem::create_directories(drive / "VARNPOS");
  OtherStation other(drive.path());
  tones.on_tone = [&](int) {
    tones.on_tone = nullptr;
    ASSERT_TRUE(open_password_table(other.platform, kPos));
    ASSERT_TRUE(other.platform.tables.use("\\VARNPOS\\VARNPAS.CFG", true));
  };
  EXPECT_FALSE(open_password_table(platform, kPos));
  EXPECT_FALSE(platform.tables.used());
  EXPECT_EQ(row_text(platform.screen, platform.screen.row()),
            pad("Password file being used exclusively...", 80));
  EXPECT_EQ(tones_heard().size(), 5u);  // the creation's tone, then the four
  other.platform.tables.close_all();
  EXPECT_EQ(pos_records()[0].password(), stored("THEIRS"));
}

// Another station's structure table, in use, is neither waited for nor
// touched: each station builds its own under a name of its own.
TEST_F(PasswordTableOpenTest, AnotherStationsStructureTableIsNeitherWaitedForNorTouched) {
  std::filesystem::create_directories(drive / "VARNPOS");
  const std::filesystem::path root = drive.path();
  Station other([&](StationLink& link) {
    OtherStation station(root);
    db::WorkAreas& t = station.platform.tables;
    auto structure = TempFile::create(root, "VS", ".$$T");
    const std::string name = structure ? structure->path().filename().string() : "";
    if (!structure || !t.create_structure_table(*structure, name)) return 1;
    t.append_blank();
    t.put("FIELD_NAME", std::string("THEIRS"));
    t.close();
    link.report("holding");
    link.receive();
    if (!t.use(name, true)) return 2;
    const Value field = t.get("FIELD_NAME");
    link.report(t.reccount() == 1 && field == Value(pad("THEIRS", 10)) ? "kept" : "replaced");
    t.close();  // before its temporary goes: a share refuses to remove an open file
    return 0;
  });
  ASSERT_EQ(other.read_line(), "holding");
  ASSERT_TRUE(open_password_table(platform, kPos));
  other.send("go");
  EXPECT_EQ(other.read_line(), "kept");
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(pos_records().size(), 3u);
  EXPECT_EQ(temporaries_in(root), std::vector<std::string>{});
}

// What a station of an earlier version left under the structure table's
// old fixed name, or what anybody planted there, never stands in the way
// and is left alone by the install; a stale file of that name goes with
// the sweep of the current directory at the program's start.
TEST_F(PasswordTableOpenTest, WhateverStandsAtTheOldStructureTableNameNeverBlocksAnInstall) {
  testing::TempDir outside;
  const std::filesystem::path old_name = drive / "VARNPAS.$$$";
  const struct Case {
    const char* what;
    std::function<void()> plant;
    bool removed;
  } cases[] = {
      {"a stale file",
       [&] {
         write_bytes(old_name, "left by a killed station");
         const struct timeval long_ago[2] = {{1000, 0}, {1000, 0}};
         ASSERT_EQ(::utimes(old_name.c_str(), long_ago), 0);
       },
       true},
      {"a fresh file", [&] { write_bytes(old_name, "another station at work"); }, false},
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(old_name.c_str(), 0666), 0); }, false},
      {"a directory", [&] { std::filesystem::create_directory(old_name); }, false},
      {"a link", [&] { std::filesystem::create_symlink(outside.path() / "x", old_name); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(drive / "VARNPOS");
    std::filesystem::create_directories(drive / "VARNPOS");
    c.plant();
    ASSERT_TRUE(open_password_table(platform, kPos));
    platform.tables.close_all();
    EXPECT_EQ(pos_records().size(), 3u);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(old_name)));
    remove_stale_leftovers(drive.path());
    EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(old_name)), !c.removed);
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    std::filesystem::remove_all(old_name);
  }
}

// A FIFO, a directory or a link in the table's own place, or at the names
// of temporaries, blocks nothing: the install ends at once on the open
// error naming the table, and what was planted stays as it was.
TEST_F(PasswordTableOpenTest, WhateverIsPlantedInTheTablesPlaceEndsTheInstallAtOnceOnTheOpenError) {
  testing::TempDir outside;
  const std::filesystem::path module = drive / "VARNPOS";
  const std::filesystem::path table = module / "VARNPAS.CFG";
  const struct Case {
    const char* what;
    std::function<void()> plant;
  } cases[] = {
      {"a FIFO", [&] { ASSERT_EQ(::mkfifo(table.c_str(), 0666), 0); }},
      {"a directory", [&] { std::filesystem::create_directory(table); }},
      {"a link to nothing", [&] { std::filesystem::create_symlink(outside.path() / "x", table); }},
  };
  std::vector<std::string> refused;
  ErrorAnswers::install(platform.errors).open = [&](const RuntimeError& e) {
    refused.push_back(e.file);
    return ErrorReply::skip();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    refused.clear();
    std::filesystem::remove_all(module);
    std::filesystem::create_directories(module);
    c.plant();
    ASSERT_EQ(::mkfifo((module / "VPAAAAAA.$$T").c_str(), 0666), 0);
    ASSERT_EQ(::mkfifo((drive / "VSAAAAAA.$$T").c_str(), 0666), 0);
    EXPECT_FALSE(open_password_table(platform, kPos));
    EXPECT_EQ(refused, std::vector<std::string>{"\\VARNPOS\\VARNPAS.CFG"});
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(table)));
    EXPECT_EQ(temporaries_in(module), std::vector<std::string>{"VPAAAAAA.$$T"});
    EXPECT_EQ(temporaries_in(drive.path()), std::vector<std::string>{"VSAAAAAA.$$T"});
    EXPECT_TRUE(std::filesystem::is_empty(outside.path()));
    std::filesystem::remove(drive / "VSAAAAAA.$$T");
  }
}

}  // namespace
}  // namespace varn::testing
