// varnpas-check and --repair run as root on a suite that a member of its
// group has rigged: links, FIFOs and directories at the names the check
// reads or writes, module directories and \VARN\ replaced by links to a
// tree outside the suite that only root may read. The tree outside stays
// byte for byte as it was, nothing of it shows in the report, and the check
// ends.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "check/check_fixture.h"
#include "support/other_user.h"

namespace varn::check {
namespace {

using testing::read_bytes;
using testing::write_bytes;

constexpr gid_t kSuiteGroup = 23456;
constexpr const char* kSecret = "SECRET ROOT NAME";

// Every entry under root: its type and its bytes (a link: its target).
std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    entries[name] = S_ISLNK(st.st_mode)  ? "link " + std::filesystem::read_symlink(e.path()).string()
                    : S_ISDIR(st.st_mode) ? "dir " + std::to_string(st.st_mode)
                                          : "file " + std::to_string(st.st_mode) + " " + read_bytes(e.path());
  }
  return entries;
}

// What root alone may read: a module's files with damage that --repair
// would act on (a count past the records, a broken index, a stale
// temporary), and user names that a read would print.
void fill_canary(const std::filesystem::path& dir) {
  CheckSuite files;
  files.write_passwords({{"MASTER", "VARN"}, {kSecret, "X"}, {kSecret, "Y"}});
  std::string table = read_bytes(files / "VARNPOS/VARNPAS.CFG");
  db::put_u32(table.data() + 4, 7);
  write_bytes(dir / "VARNPAS.CFG", table);
  write_bytes(dir / "VARN.DAT", read_bytes(files / "VARNPOS/VARNPAS.CFG"));
  write_bytes(dir / "COLORSET.DAT", read_bytes(files / "VARNPOS/VARNPAS.CFG"));
  for (const char* ext : {".DBF", ".DBT"}) write_bytes(dir / ("VARNHELP" + std::string(ext)), read_bytes(files / ("VARN/VARNHELP" + std::string(ext))));
  write_bytes(dir / "VARNHELP.NTX", std::string(1024, 'x'));
  write_bytes(dir / "VPA1B2C3.$$T", "left");
  const utimbuf old{1'000'000'000, 1'000'000'000};
  ::utime((dir / "VPA1B2C3.$$T").c_str(), &old);
  for (const auto& e : std::filesystem::directory_iterator(dir)) ::chmod(e.path().c_str(), 0600);
  ::chmod(dir.c_str(), 0700);
}

// The suite shared with the group: the member may write every directory.
void share(const CheckSuite& suite) {
  for (const char* dir : {"", "VARN", "VARNPOS"}) {
    ::chown((suite / dir).c_str(), 0, kSuiteGroup);
    ::chmod((suite / dir).c_str(), 02775);
  }
}

struct Rigging {
  const char* what;
  // Run as the member: plants what it plants, canary is the tree outside.
  std::function<void(const CheckSuite&, const std::filesystem::path& canary)> plant;
  const char* words;  // in the report
};

void replace_by_link(const std::filesystem::path& at, const std::filesystem::path& target) {
  std::error_code ec;
  std::filesystem::rename(at, at.string() + ".OLD", ec);
  std::filesystem::remove(at, ec);
  std::filesystem::create_symlink(target, at);
}

const Rigging kRiggings[] = {
    {"module directory and \\VARN\\ linked outside",
     [](const CheckSuite& s, const std::filesystem::path& c) {
       replace_by_link(s / "VARNPOS", c);
       replace_by_link(s / "VARN", c);
     },
     "which belongs to user 12345, not to the suite's owner or root: not followed"},
    {"links at the tables' names",
     [](const CheckSuite& s, const std::filesystem::path& c) {
       for (const char* name : {"VARNPOS/VARNPAS.CFG", "VARN/VARNHELP.DBF", "VARN/VARNHELP.NTX", "COLORSET.DAT",
                                "VARN.DAT", "VARNHELP.DBF", "VARN/VPA1B2C3.$$T"}) {
         replace_by_link(s / name, c / std::filesystem::path(name).filename());
       }
     },
     "a symbolic link in the place of the table: the stations refuse it"},
    {"links at the memo file's name and FIFOs and directories at others",
     [](const CheckSuite& s, const std::filesystem::path& c) {
       replace_by_link(s / "VARN/VARNHELP.DBT", c / "VARNHELP.DBT");
       std::filesystem::remove(s / "VARN/VARNHELP.NTX");
       ::mkfifo((s / "VARN/VARNHELP.NTX").c_str(), 0666);
       std::filesystem::remove(s / "VARNPOS/VARNPAS.CFG");
       ::mkfifo((s / "VARNPOS/VARNPAS.CFG").c_str(), 0666);
       std::filesystem::create_directory(s / "COLORSET.DAT");
       ::mkfifo((s / "VARN.DAT").c_str(), 0666);
     },
     "a FIFO in the place of the table: the stations cannot use it"},
};

TEST(CheckHostileSuite, RootNeverReadsOrChangesAnythingOutsideTheSuite) {
  for (const Rigging& r : kRiggings) {
    SCOPED_TRACE(r.what);
    CheckSuite suite;
    share(suite);
    testing::TempDir canary;
    fill_canary(canary.path());
    const auto before = snapshot(canary.path());
    ASSERT_EQ(testing::as_other_user(
                  [&] {
                    r.plant(suite, canary.path());
                    return 0;
                  },
                  testing::kOtherUser, testing::kOtherUser, {kSuiteGroup}),
              0);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {suite.drive_arg()}, {suite.drive_arg(), "--repair"}, {suite.drive_arg(), "--json", "--repair"}}) {
      const CheckRun run = run_checker(args);
      EXPECT_EQ(run.status, kExitProblems) << run.out << run.err;
      EXPECT_NE(run.out.find(r.words), std::string::npos) << run.out;
      EXPECT_EQ(run.out.find("SECRET"), std::string::npos) << run.out;
      EXPECT_EQ(snapshot(canary.path()), before) << run.out;
    }
  }
}

// A link that root or the suite's owner made to a directory of theirs is
// followed: inside the drive as any directory, outside checked but never
// repaired.
TEST(CheckHostileSuite, TrustedLinksAreFollowedAndRepairedOnlyInsideTheDrive) {
  CheckSuite suite;
  std::filesystem::rename(suite / "VARNPOS", suite / "SHOP");
  std::filesystem::create_directory_symlink("SHOP", suite / "VARNPOS");
  std::string table = read_bytes(suite / "SHOP/VARNPAS.CFG");
  db::put_u32(table.data() + 4, 5);
  write_bytes(suite / "SHOP/VARNPAS.CFG", table);
  CheckRun run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_NE(run.out.find("VARNPAS.CFG (" + (suite / "VARNPOS/VARNPAS.CFG").string() + "): error: the header counts 5"),
            std::string::npos)
      << run.out;

  testing::TempDir outside;
  write_bytes(outside.path() / "VARNPAS.CFG", table);
  std::filesystem::remove(suite / "VARNPOS");
  std::filesystem::create_directory_symlink(outside.path(), suite / "VARNPOS");
  run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitProblems) << run.out;
  EXPECT_NE(run.out.find("outside the drive: checked, but --repair changes nothing in it"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("not repaired: its directory is reached through a link to outside the drive"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(read_bytes(outside.path() / "VARNPAS.CFG"), table);
}

}  // namespace
}  // namespace varn::check
