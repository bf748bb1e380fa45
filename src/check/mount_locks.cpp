/*
 * Warns when a suite directory lies on a mount whose byte-range locks stay on this machine. The
 * kernel's mount table is parsed into entries, each directory is matched to its entry by device
 * number, and the entry's type and options decide whether there is a reason to warn. An empty
 * reason means no finding.
 */
#include "check/mount_locks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

#include "platform/files/file_io.h"

namespace varn::check {

namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string unescaped(const std::string& field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A backslash counts as an escape only with three octal digits after it; otherwise it is kept
    // as it stands. "my\040disk" becomes "my disk", as octal 040 is 32, the blank.
    const bool octal = field[i] == '\\' && i + 4 <= field.size() &&
                       field.substr(i + 1, 3).find_first_not_of("01234567") == std::string::npos;
    if (octal) {
      out += static_cast<char>(std::stoi(field.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

// Compares whole options between commas, so "lock" is not found in "nolock".
bool has_option(const std::string& options, std::string_view option) {
  std::string_view rest = options;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    if (rest.substr(0, comma) == option) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
  std::vector<MountEntry> mounts;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    // The line is split while blanks inside names are still escaped; unescaping first would break
    // a mount point with a blank into two words and shift the fields after it.
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    // id parent major:minor root mount-point options [optional...] - type source super-options
    size_t dash = 6;
    while (dash < w.size() && w[dash] != "-") ++dash;
    // The optional fields vary in number, so type and source are found from the dash. A line with
    // no dash, or without both words after it, is skipped.
    if (w.size() < 7 || dash + 3 > w.size()) continue;
    unsigned major = 0, minor = 0;
    if (std::sscanf(w[2].c_str(), "%u:%u", &major, &minor) != 2) continue;
    MountEntry m;
    m.device = makedev(major, minor);
    m.mount_point = unescaped(w[4]);
    m.type = w[dash + 1];
    m.source = unescaped(w[dash + 2]);
    // The mount's own options and the file system's are joined, so that has_option searches both.
    m.options = w[5] + (dash + 3 < w.size() ? "," + w[dash + 3] : "");
    mounts.push_back(std::move(m));
  }
  return mounts;
}

// The text returned continues the sentence begun in check_mount_locks after "of".
std::string local_locks(const MountEntry& m) {
  const std::string& t = m.type;
  // Matches "fuse" and subtypes such as "fuse.sshfs", but not "fuseblk".
  if (t == "fuse" || t.rfind("fuse.", 0) == 0) {
    return "a FUSE client (" + t + "), whose byte-range locks stay in this machine's kernel; for stations on "
           "several machines use a kernel CIFS mount (mount -t cifs, without nobrl) or NFS with locks";
  }
  if (t == "nfs" || t == "nfs4") {
    for (const char* o : {"nolock", "local_lock=all", "local_lock=posix"}) {
      if (has_option(m.options, o)) {
        return std::string("NFS mounted ") + o + ", so byte-range locks stay on this machine; mount it with locks "
               "(without nolock, local_lock=none) and, for NFSv3, the lock daemon on client and server";
      }
    }
  }
  if ((t == "cifs" || t == "smb3") && has_option(m.options, "nobrl")) {
    return "CIFS mounted nobrl, so byte-range locks stay on this machine; mount it without nobrl";
  }
  return "";
}

void check_mount_locks(const Suite& suite, Findings& findings) {
  const std::filesystem::path mountinfo = "/proc/self/mountinfo";
  auto opened = file_io::open_for_reading(mountinfo);
  auto bytes = opened ? file_io::read_whole(opened->get(), mountinfo) : Result<std::vector<uint8_t>>(opened.status());
  // If the mount table cannot be read, the text is empty, no directory finds its mount, and no
  // warning is given.
  const std::string text = bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
  const std::vector<MountEntry> mounts = parse_mountinfo(text);
  std::set<dev_t> seen;
  for (const auto& d : suite.directories) {
    struct stat st {};
    // One finding a device is enough: directories on the same file system share its locks, and the
    // first readable one is named.
    if (!d->readable() || ::fstat(d->fd(), &st) != 0 || !seen.insert(st.st_dev).second) continue;
    // The last mount of the device is the one on top.
    const MountEntry* mount = nullptr;
    for (const MountEntry& m : mounts)
      if (m.device == st.st_dev) mount = &m;
    if (mount == nullptr) continue;
    const std::string why = local_locks(*mount);
    if (why.empty()) continue;
    findings.add({{d->dos(), d->host(), d->access(), false},
                  "share-locks",
                  Severity::warning,
                  "on the mount " + mount->mount_point + " (" + mount->source + ") of " + why +
                      ": stations on two machines would not see each other's locks (stations that all work "
                      "through this one mount on this machine are safe)"});
  }
}

}  // namespace varn::check
