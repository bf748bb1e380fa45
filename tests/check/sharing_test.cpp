// The sharing check against what a second member of the suite's group can
// really do: every file and directory it reports as an error is one that
// member fails to write (or to create a file in), and nothing it passes is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

#include "check/check_fixture.h"
#include "platform/files/variable_file.h"
#include "support/other_user.h"

namespace varn::check {
namespace {

constexpr gid_t kSuiteGroup = 23456;
constexpr uid_t kAnotherOwner = 4242;

// The entries a member's station writes, relative to the suite's root; a
// trailing slash marks a directory.
const char* const kEntries[] = {"", "VARN/", "VARNPOS/", "VARNPOS/VARNPAS.CFG", "VARN/VARNHELP.DBF",
                                "VARN/VARNHELP.DBT", "VARN/VARNHELP.NTX", "VARN.DAT"};

void set(const std::filesystem::path& path, uid_t uid, gid_t gid, mode_t mode) {
  if (::chown(path.c_str(), uid, gid) != 0 || ::chmod(path.c_str(), mode) != 0)
    throw std::runtime_error("cannot set " + path.string());
}

// The suite as the sharing rules want it: the group kSuiteGroup, setgid
// directories writable by it, files readable and writable by it.
void share(const CheckSuite& suite) {
  const std::vector<uint8_t> modules = encode_variables({{"E_VARNPOS", Value(std::string("\\VARNPOS\\"))}});
  testing::write_bytes(suite / "VARN.DAT", std::string(modules.begin(), modules.end()));
  for (const char* entry : kEntries) {
    const std::string e = entry;
    set(suite / e, 0, kSuiteGroup, e.empty() || e.back() == '/' ? 02775 : 0664);
  }
}

// Bit i set: the member could not write kEntries[i] (for a directory:
// could not create a file in it).
int member_refusals(const CheckSuite& suite) {
  return testing::as_other_user(
      [&] {
        int refused = 0;
        for (size_t i = 0; i < std::size(kEntries); ++i) {
          const std::string e = kEntries[i];
          bool ok;
          if (e.empty() || e.back() == '/') {
            const std::filesystem::path probe = suite / (e + "PROBE.TMP");
            const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0664);
            ok = fd >= 0 && ::unlink(probe.c_str()) == 0;
            if (fd >= 0) ::close(fd);
          } else {
            const int fd = ::open((suite / e).c_str(), O_RDWR);
            ok = fd >= 0;
            if (fd >= 0) ::close(fd);
          }
          if (!ok) refused |= 1 << i;
        }
        return refused;
      },
      testing::kOtherUser, testing::kOtherUser, {kSuiteGroup});
}

// Bit i set: the checker reported a sharing error naming kEntries[i].
int reported_refusals(const CheckSuite& suite, const std::string& json) {
  int reported = 0;
  for (size_t i = 0; i < std::size(kEntries); ++i) {
    std::string path = (suite / kEntries[i]).string();
    if (!path.empty() && path.back() == '/') path.pop_back();
    const std::string named = "\"path\":\"" + path + "\",\"kind\":\"sharing\",\"severity\":\"error\"";
    if (json.find(named) != std::string::npos) reported |= 1 << i;
  }
  return reported;
}

TEST(CheckSharing, ErrorsAreExactlyWhatASecondMemberCannotWrite) {
  struct Case {
    const char* what;
    std::function<void(const CheckSuite&)> apply;
    const char* words;  // in the output; empty: no sharing finding at all
  };
  const Case cases[] = {
      {"shared as the rules want", [](const CheckSuite&) {}, ""},
      {"a file another member owns", [](const CheckSuite& s) { set(s / "VARNPOS/VARNPAS.CFG", kAnotherOwner, kSuiteGroup, 0664); },
       ""},
      {"a file of another group that everybody may write",
       [](const CheckSuite& s) { set(s / "VARN/VARNHELP.DBT", 0, 0, 0666); }, ""},
      {"a file the group may only read", [](const CheckSuite& s) { set(s / "VARNPOS/VARNPAS.CFG", 0, kSuiteGroup, 0644); },
       "cannot write it, so a station of theirs fails on it (mode -rw-r--r--, owner root, group 23456); "
       "to share it: chmod g+rw"},
      {"a file of another group", [](const CheckSuite& s) { set(s / "VARN/VARNHELP.NTX", kAnotherOwner, 0, 0664); },
       "cannot write it, so a station of theirs fails on it (mode -rw-rw-r--, owner 4242, group root; "
       "its group is not the suite's group 23456); to share it: chgrp 23456 and chmod g+rw"},
      {"the module file the group may only read", [](const CheckSuite& s) { set(s / "VARN.DAT", 0, kSuiteGroup, 0640); },
       "cannot write it"},
      {"a directory the group may not write", [](const CheckSuite& s) { set(s / "VARN", 0, kSuiteGroup, 02755); },
       "cannot create files in it, so a station of theirs makes no temporary, table or index here"},
      {"a directory of another group", [](const CheckSuite& s) { set(s / "VARNPOS", 0, 0, 0775); },
       "its group is not the suite's group 23456); to share it: chgrp 23456 and chmod g+rwx,g+s"},
      {"a directory that is not setgid", [](const CheckSuite& s) { set(s / "VARNPOS", 0, kSuiteGroup, 0775); },
       "warning: not setgid (mode drwxrwxr-x"},
      {"a sticky directory", [](const CheckSuite& s) { set(s.root(), 0, kSuiteGroup, 03775); },
       "warning: sticky (mode drwxrwsr-t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckSuite suite;
    share(suite);
    c.apply(suite);
    const CheckRun json = run_checker({suite.drive_arg(), "--json"});
    EXPECT_EQ(reported_refusals(suite, json.out), member_refusals(suite)) << json.out;
    const CheckRun run = run_checker({suite.drive_arg()});
    if (*c.words == 0) {
      EXPECT_EQ(json.out.find("\"kind\":\"sharing\""), std::string::npos) << json.out;
      EXPECT_EQ(run.status, kExitSound) << run.out;
    } else {
      EXPECT_NE(run.out.find(c.words), std::string::npos) << run.out;
      // Errors are problems; warnings alone leave the exit status at 0.
      EXPECT_EQ(run.status, reported_refusals(suite, json.out) ? kExitProblems : kExitSound) << run.out;
    }
    // Permissions are the administrator's to change: --repair leaves them.
    struct stat before {};
    ::stat((suite / "VARNPOS/VARNPAS.CFG").c_str(), &before);
    const CheckRun repaired = run_checker({suite.drive_arg(), "--repair"});
    EXPECT_EQ(repaired.status, run.status) << repaired.out;
    struct stat after {};
    ::stat((suite / "VARNPOS/VARNPAS.CFG").c_str(), &after);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_gid, before.st_gid);
  }
}

// A suite of one user (a private directory, one owner, a group that lets
// nobody in) is no shared suite: nothing about sharing is reported.
TEST(CheckSharing, AOneUserSuiteIsNotJudged) {
  CheckSuite suite;
  set(suite.root(), 0, 0, 0755);
  set(suite / "VARNPOS/VARNPAS.CFG", 0, 0, 0600);
  const CheckRun run = run_checker({suite.drive_arg(), "--json"});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_EQ(run.out.find("\"kind\":\"sharing\""), std::string::npos) << run.out;
  // The same files, a second owner among them: shared, and judged.
  set(suite / "VARN/VARNHELP.DBF", kAnotherOwner, 0, 0644);
  const CheckRun shared = run_checker({suite.drive_arg()});
  EXPECT_EQ(shared.status, kExitProblems) << shared.out;
  EXPECT_NE(shared.out.find("VARNPAS.CFG (" + (suite / "VARNPOS/VARNPAS.CFG").string() +
                            "): error: a member of the suite's group root cannot read and write it"),
            std::string::npos)
      << shared.out;
}

}  // namespace
}  // namespace varn::check
