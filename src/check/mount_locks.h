// Mounts whose byte-range locks never leave this machine. Stations see
// each other only through the file system's locks (record locks, exclusive
// opens, the one-builder index build, VARN.DAT's lock), so on such a mount
// stations on two machines would not exclude each other: FUSE clients
// (smbnetfs, sshfs ...: the locks stay in the client's kernel), NFS mounted
// nolock or with local_lock=all or posix, CIFS mounted nobrl.
//
// check_mount_locks reads the mount of each suite directory from
// /proc/self/mountinfo (matched by the directory's device) and gives a
// warning naming the mount and what to use instead.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "check/suite.h"

namespace varn::check {

// One line of /proc/self/mountinfo, the fields this check needs.
struct MountEntry {
  dev_t device = 0;
  std::string mount_point;
  std::string type;     // "ext4", "nfs4", "fuse.smbnetfs" ...
  std::string source;   // "//server/share", "server:/export" ...
  std::string options;  // the mount's and the super block's, comma-separated
};

// The entries of a mountinfo text (lines that do not parse are skipped).
std::vector<MountEntry> parse_mountinfo(std::string_view text);

// Why locks on this mount stay on this machine, and what to mount instead
// ("" when they reach the server).
std::string local_locks(const MountEntry& mount);

void check_mount_locks(const Suite& suite, Findings& findings);

}  // namespace varn::check
