// VARN.DAT in a suite directory that many stations and many users share:
// stations storing at once, a second administrator of the suite's group,
// links planted by another user, and rewrites failing at every step.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "main_menu/main_routine.h"
#include "main_menu/module_table.h"
#include "platform/files/fault_plan.h"
#include "platform/files/variable_file.h"
#include "support/other_user.h"
#include "support/session_fixture.h"
#include "support/station.h"
#include "support/varn_dat_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::as_other_user;
using testing::Station;
using testing::StationLink;

constexpr uid_t kFirstAdmin = 4001, kSecondAdmin = 4002, kAnotherUser = 4003;
constexpr gid_t kSuiteGroup = 4242, kSecondsOwnGroup = 4004;

std::vector<std::string> names_in(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(directory))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A suite directory every user may write, with VARN.DAT's defaults owned by
// the first administrator and the suite's group, group-writable.
void share_drive(Session& s) {
  ModuleTable t;
  t.build_and_load(s.platform);
  ::chmod(s.drive.path().c_str(), 0777);
  const std::filesystem::path dat = s.drive / "VARN.DAT";
  ASSERT_EQ(::chown(dat.c_str(), kFirstAdmin, kSuiteGroup), 0);
  ASSERT_EQ(::chmod(dat.c_str(), 0664), 0);
}

// Stores module k's directory in a child as user; the child's status is the
// number of open errors raised, 100 + errno of the last one when any.
int store_as(Session& s, uid_t uid, gid_t gid, int k, const std::string& directory) {
  return as_other_user(
      [&] {
        OpenErrors errors(s.platform);
        ModuleTable t;
        t.build_and_load(s.platform);
        t.store_directory(s.platform, k, directory);
        return errors.raised.empty() ? 0 : 100 + s.platform.errors.last_os_error();
      },
      uid, gid, {kSuiteGroup});
}

// A station that read VARN.DAT at its start chooses a module that another
// station (a process of its own) has installed elsewhere since: it goes to
// that directory, with no install offered and nothing written.
TEST(VarnDatSharing, AModuleAnotherStationInstalledSinceTheStartIsOpenedWhereItWasInstalled) {
  Session s;
  s.keys({Session::kSnapshotKey, key::kDown, key::kDown, key::kEnter, key::kEscape});
  s.on_snapshot = [&s] {
    Station other([&s](StationLink&) {
      ModuleTable t;
      t.build_and_load(s.platform);
      t.store_directory(s.platform, 3, "\\M02\\");
      s.install_table("M02");
      return 0;
    });
    EXPECT_EQ(other.wait(), 0);
  };
  run_program(s.program);

  ASSERT_EQ(s.snapshots.size(), 1u);
  EXPECT_EQ(s.table_open_calls, std::vector<std::string>{"\\M02\\"});
  EXPECT_EQ(s.browser_calls, std::vector<std::string>{"\\M02\\"});
  EXPECT_NE(s.varn_dat().find(text_entry("E_VARNPOS", "\\M02\\")), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(s.drive / "VARNPOS"));
}

// The directory read afresh: another station's store is taken; a file that
// reads as damaged now (a rewrite in progress) or is gone leaves the
// directory known.
TEST(VarnDatSharing, AModulesDirectoryIsReadAfreshAndKeptWhenTheFileCannotSayIt) {
  Session s;
  ModuleTable t;
  t.build_and_load(s.platform);
  ASSERT_EQ(store_as(s, 0, 0, 3, "\\SHOP\\"), 0);
  EXPECT_EQ(std::get<std::string>(t.directory(3)), "\\VARNPOS\\");
  t.reload_directory(s.platform, 3);
  EXPECT_EQ(std::get<std::string>(t.directory(3)), "\\SHOP\\");
  EXPECT_EQ(std::get<std::string>(t.directory(2)), "\\VARNINV\\");

  ASSERT_EQ(store_as(s, 0, 0, 3, "\\HALF\\"), 0);
  std::string damaged = s.varn_dat();  // from its first entry on
  damaged[kEntryTypeOffset] = static_cast<char>(kUnreadableType);
  write_bytes(s.drive / "VARN.DAT", damaged);
  t.reload_directory(s.platform, 3);
  EXPECT_EQ(std::get<std::string>(t.directory(3)), "\\SHOP\\");
  std::filesystem::remove(s.drive / "VARN.DAT");
  t.reload_directory(s.platform, 3);
  EXPECT_EQ(std::get<std::string>(t.directory(3)), "\\SHOP\\");
}

TEST(VarnDatSharing, StationsStoringAtOnceKeepEveryDirectory) {
  Session s;
  ModuleTable first;
  first.build_and_load(s.platform);
  const int kModulesStored[] = {2, 3, 5, 7, 12};
  constexpr int kStores = 20;
  std::vector<std::unique_ptr<Station>> stations;
  for (int k : kModulesStored) {
    stations.push_back(std::make_unique<Station>([&s, k](StationLink& link) {
      ModuleTable t;
      t.build_and_load(s.platform);  // every station starts from the defaults
      link.report("ready");
      link.receive();
      for (int i = 1; i <= kStores; ++i)
        t.store_directory(s.platform, k, "\\S" + std::to_string(k) + "_" + std::to_string(i) + "\\");
      return 0;
    }));
  }
  for (auto& station : stations) ASSERT_EQ(station->read_line(), "ready");
  for (auto& station : stations) station->send("go");
  for (auto& station : stations) EXPECT_EQ(station->wait(), 0);

  const std::string file = s.varn_dat();
  const std::vector<std::string> names = entry_names(file);
  EXPECT_EQ(names.size(), 22u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (int k : kModulesStored) {
    const std::string last = "\\S" + std::to_string(k) + "_" + std::to_string(kStores) + "\\";
    EXPECT_NE(file.find(text_entry(ModuleTable::modules()[k - 1].setting, last)), std::string::npos)
        << "module " << k;
  }
  EXPECT_EQ(names_in(s.drive.path()), std::vector<std::string>{"VARN.DAT"});
}

TEST(VarnDatSharing, ASecondAdministratorOfTheGroupKeepsOwnerGroupAndMode) {
  Session s;
  share_drive(s);
  const std::filesystem::path dat = s.drive / "VARN.DAT";

  EXPECT_EQ(store_as(s, kSecondAdmin, kSecondsOwnGroup, 3, "\\SECOND\\"), 0);
  struct stat st {};
  ASSERT_EQ(::stat(dat.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, kFirstAdmin);
  EXPECT_EQ(st.st_gid, kSuiteGroup);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(s.varn_dat(), default_file("\\SECOND\\"));

  // The first administrator still writes the file (no "open error (13)").
  EXPECT_EQ(store_as(s, kFirstAdmin, kFirstAdmin, 7, "\\LEDGER\\"), 0);
  const std::string file = s.varn_dat();
  EXPECT_NE(file.find(text_entry("E_VARNPOS", "\\SECOND\\")), std::string::npos);
  EXPECT_NE(file.find(text_entry("E_VARNGL", "\\LEDGER\\")), std::string::npos);
  EXPECT_EQ(names_in(s.drive.path()), std::vector<std::string>{"VARN.DAT"});
}

// In place (the second administrator), every write, sync and cut failing in
// turn: once, the old bytes go back; from then on (the restore failing too),
// what is left is the old file or one that reads as damaged, never a sound
// file with other values.
TEST(VarnDatSharing, AnInPlaceRewriteCutOffAnywhereIsNeverTakenAsSound) {
  Session s;
  share_drive(s);
  const std::string before = default_file();
  const std::string after = default_file("\\A LONGER DIRECTORY\\");
  for (FileCall call : {FileCall::write, FileCall::sync, FileCall::truncate}) {
    for (bool persistent : {false, true}) {
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(::testing::Message() << "call " << static_cast<int>(call) << " nth " << nth
                                          << (persistent ? " from then on" : " once"));
        write_bytes(s.drive / "VARN.DAT", before);
        const int status = as_other_user(
            [&] {
              OpenErrors errors(s.platform);
              ModuleTable t;
              t.build_and_load(s.platform);
              Fault fault(call, nth, EIO);
              fault.on_paths_with("VARN.DAT").after_writing(20);
              if (persistent) fault.from_then_on();
              ScopedFault armed(fault);
              t.store_directory(s.platform, 3, "\\A LONGER DIRECTORY\\");
              return errors.raised.empty() ? 0 : 100 + s.platform.errors.last_os_error();
            },
            kSecondAdmin, kSecondsOwnGroup, {kSuiteGroup});
        const std::string file = s.varn_dat();
        if (status == 0) {
          EXPECT_EQ(file, after);
          ASSERT_GT(nth, 1);
          break;
        }
        ASSERT_EQ(status, 100 + EIO);
        if (!persistent) {
          EXPECT_EQ(file, before);
        } else if (file != before) {
          const std::vector<uint8_t> bytes(file.begin(), file.end());
          EXPECT_FALSE(decode_variable_file(bytes).damage.is_ok());
        }
        ASSERT_LT(nth, 20);
      }
    }
  }
}

// Where a file that is open cannot be renamed over (EBUSY: an SMB share
// through FUSE, played by the fault plan), VARN.DAT, which the storing
// station holds open and locked, is rewritten in place: the first store
// learns it from one refused rename (without waiting for a close that would
// change nothing), and the next tries no rename and makes no temporary.
TEST(VarnDatSharing, WhereAnOpenFileCannotBeRenamedOverTheRewriteGoesInPlaceAtOnce) {
  Session s;
  ModuleTable t;
  t.build_and_load(s.platform);
  OpenErrors errors(s.platform);
  FaultPlan::arm(Fault(FileCall::rename, 1000, 0));  // counts the renames
  FaultPlan::add(Fault(FileCall::rename, 1, EBUSY).from_then_on());
  t.store_directory(s.platform, 3, "\\FIRST\\");
  EXPECT_EQ(FaultPlan::calls(), 1);
  FaultPlan::add(Fault(FileCall::open, 1, 0).from_then_on().on_paths_with(".$$T").run_first([] {
    ADD_FAILURE() << "a temporary made";
  }));
  t.store_directory(s.platform, 2, "\\SECOND\\");
  EXPECT_EQ(FaultPlan::calls(), 1);
  FaultPlan::disarm();
  EXPECT_TRUE(errors.raised.empty());
  const std::string file = s.varn_dat();
  EXPECT_NE(file.find(text_entry("E_VARNPOS", "\\FIRST\\")), std::string::npos);
  EXPECT_NE(file.find(text_entry("E_VARNINV", "\\SECOND\\")), std::string::npos);
  EXPECT_EQ(names_in(s.drive.path()), std::vector<std::string>{"VARN.DAT"});
}

TEST(VarnDatSharing, AFailedRewriteLeavesTheFileAsItWasAndNamesFileAndCause) {
  for (FileCall call : {FileCall::write, FileCall::sync, FileCall::rename}) {
    for (int error : {ENOSPC, EIO}) {
      int failures = 0;
      for (int nth = 1;; ++nth) {
        SCOPED_TRACE(::testing::Message() << "call " << static_cast<int>(call) << " errno " << error
                                        << " nth " << nth);
        Session s;
        ModuleTable t;
        t.build_and_load(s.platform);
        OpenErrors errors(s.platform);
        {
          ScopedFault armed(Fault(call, nth, error).after_writing(100));
          t.store_directory(s.platform, 3, "\\NEW\\");
        }
        if (errors.raised.empty()) {
          EXPECT_EQ(s.varn_dat(), default_file("\\NEW\\"));
          break;
        }
        ++failures;
        ASSERT_EQ(errors.raised.size(), 1u);
        EXPECT_EQ(errors.raised[0].model, "FCREATE");
        EXPECT_EQ(errors.raised[0].file, "\\VARN.DAT");
        EXPECT_EQ(s.platform.errors.last_os_error(), error);
        EXPECT_EQ(s.varn_dat(), default_file());
        EXPECT_EQ(names_in(s.drive.path()), std::vector<std::string>{"VARN.DAT"});
        ASSERT_LT(nth, 20);
      }
      EXPECT_GT(failures, 0);
    }
  }
}

TEST(VarnDatSharing, APlantedLinkIsRefusedAndWhatItNamesStaysByteForByte) {
  struct Case {
    const char* what;
    bool outside;      // the link points out of the drive
    uid_t link_owner;  // the file it names belongs to the first administrator
    bool refused;
  };
  const Case cases[] = {
      {"to a file outside the drive", true, kFirstAdmin, true},
      {"owned by another user than its file", false, kAnotherUser, true},
      {"the file's owner's link inside the drive", false, kFirstAdmin, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    TempDir outside;
    ::chmod(s.drive.path().c_str(), 0777);
    ::chmod(outside.path().c_str(), 0777);
    const std::filesystem::path target =
        c.outside ? outside / "settings.dat" : s.drive / "shared" / "VARN.DAT";
    const std::string original = default_file("\\MINE\\");
    write_bytes(target, original);
    ::chmod(target.parent_path().c_str(), 0777);
    ASSERT_EQ(::chown(target.c_str(), kFirstAdmin, kFirstAdmin), 0);
    ::chmod(target.c_str(), 0666);
    const std::filesystem::path link = s.drive / "VARN.DAT";
    std::filesystem::create_symlink(target, link);
    ASSERT_EQ(::lchown(link.c_str(), c.link_owner, c.link_owner), 0);

    const int status = store_as(s, kFirstAdmin, kFirstAdmin, 7, "\\WRITTEN\\");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), target);
    if (c.refused) {
      EXPECT_EQ(status, 100 + ELOOP);
      EXPECT_EQ(read_bytes(target), original);
    } else {
      EXPECT_EQ(status, 0);
      const std::string file = read_bytes(target);
      EXPECT_NE(file.find(text_entry("E_VARNPOS", "\\MINE\\")), std::string::npos);
      EXPECT_NE(file.find(text_entry("E_VARNGL", "\\WRITTEN\\")), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace varn::shell_testing
