// Mounts whose locks stay on this machine: which mountinfo lines are such
// mounts, and the warning on the SMB share the share tests mount.
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "check/check_fixture.h"
#include "check/mount_locks.h"

namespace varn::check {
namespace {

// Each mountinfo line is parsed on its own and its one entry handed to local_locks. For NFS and
// CIFS the answer turns on the options after the lone dash: local_lock=none passes where
// local_lock=posix is told, and the two CIFS lines differ in their options only by nobrl.
TEST(CheckMountLocks, MountsWhoseLocksStayLocalAreTold) {
  struct Case {
    const char* line;
    const char* why;  // words of local_locks, "" for a mount whose locks reach the server
  };
  const Case cases[] = {
      {"36 25 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw", ""},
      {"40 36 0:45 / /mnt/share rw,nosuid,nodev,relatime shared:20 - fuse.smbnetfs smbnetfs rw,user_id=0",
       "a FUSE client (fuse.smbnetfs)"},
      {"41 36 0:46 / /mnt/ssh rw,relatime - fuse.sshfs me@host:/srv rw,user_id=0", "a FUSE client (fuse.sshfs)"},
      {"42 36 0:47 / /mnt/nfs rw,relatime - nfs4 srv:/export rw,vers=4.2,local_lock=none,addr=10.0.0.1", ""},
      {"43 36 0:48 / /mnt/nfs3 rw,relatime - nfs srv:/export rw,vers=3,nolock,addr=10.0.0.1",
       "NFS mounted nolock"},
      {"44 36 0:49 / /mnt/nfs4 rw - nfs4 srv:/x rw,vers=4.1,local_lock=posix", "NFS mounted local_lock=posix"},
      {"45 36 0:50 / /mnt/nfs4b rw - nfs4 srv:/x rw,local_lock=all", "NFS mounted local_lock=all"},
      {"46 36 0:51 / /mnt/cifs rw - cifs //srv/suite rw,vers=3.1.1,cache=strict,nobrl", "CIFS mounted nobrl"},
      {"47 36 0:52 / /mnt/cifs2 rw - cifs //srv/suite rw,vers=3.1.1,cache=strict", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<MountEntry> parsed = parse_mountinfo(c.line);
    ASSERT_EQ(parsed.size(), 1u);
    const std::string why = local_locks(parsed[0]);
    // An empty expectation needs its own comparison, because rfind of "" at 0 matches whatever
    // local_locks returns. The other cases compare only the start of the reason, so words may
    // follow it.
    if (*c.why == 0) EXPECT_EQ(why, "");
    else EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
  }
  // In mountinfo a blank inside a path is written as octal \040, which the parser must turn back
  // into a blank. The second line has none of the fields of a mount and must give no entry rather
  // than a broken one.
  const std::vector<MountEntry> m =
      parse_mountinfo("50 36 0:53 / /mnt/with\\040blank rw - fuse.sshfs a:/b rw\nnot a line\n");
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].mount_point, "/mnt/with blank");
  // The device comes from the third field, major:minor, here 0:53.
  EXPECT_EQ(m[0].device, makedev(0, 53));
}

// Run on the SMB share (tests/share/with_smb_share.sh); skipped elsewhere.
TEST(CheckMountLocks, TheSmbShareIsWarnedOf) {
  const char* share = std::getenv("VARN_SHARE_DIR");
  // An empty variable skips the test just as an unset one does; the null test must come first, as
  // the second one reads through the pointer.
  if (share == nullptr || *share == 0) GTEST_SKIP() << "no share mounted";
  CheckSuite suite;  // in TMPDIR, on the share
  const CheckRun run = run_checker({suite.drive_arg()});
  // The warning alone leaves the exit status at sound.
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_NE(run.out.find("(" + suite.root().string() + "): warning: on the mount "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("of a FUSE client (fuse.smbnetfs), whose byte-range locks stay in this machine's kernel"),
            std::string::npos)
      << run.out;
  const CheckRun json = run_checker({suite.drive_arg(), "--json"});
  EXPECT_NE(json.out.find("\"kind\":\"share-locks\""), std::string::npos) << json.out;
}

}  // namespace
}  // namespace varn::check
