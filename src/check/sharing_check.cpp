/*
 * Judges from file modes whether another member of the suite's group could work with a shared
 * suite. check_sharing first gathers directories and files as entries, the root foremost, because
 * its group, mode and file system decide for the whole suite. Once all owners are known and the
 * suite proves shared, judge compares each entry's bits with what it needs and adds errors or
 * warnings. The helpers word those findings; no mode or owner is changed here.
 */
#include "check/sharing_check.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

#include <set>
#include <vector>

#include "suite/help_table.h"

namespace varn::check {

namespace {

constexpr const char* kKind = "sharing";

// What a station does with a file. Directories ignore it: judge asks for all three bits there.
enum class Need { read, read_write };

// One file or directory to judge, with the status read when it was gathered, so judge works from
// that same reading.
struct Entry {
  CheckedFile file;
  struct stat st {};
  bool directory = false;
  Need need = Need::read_write;
  int directory_fd = -1;  // a directory's descriptor (SuiteDirectory)
};

// Falls back to the number when the lookup fails or finds no such user, so a finding can still
// name an owner.
std::string user_name(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

// The group's name (its number when it has none) and whether the group
// database lists members of it.
struct GroupInfo {
  std::string name;
  bool has_members = false;
};

// The result copies the name out of buffer, which the group record points into and which ends with
// this call. The member list leaves out users who have the group just as their primary one.
GroupInfo group_info(gid_t gid) {
  struct group gr {};
  struct group* found = nullptr;
  std::vector<char> buffer(16384);
  if (::getgrgid_r(gid, &gr, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
    return {found->gr_name, found->gr_mem != nullptr && found->gr_mem[0] != nullptr};
  return {std::to_string(gid), false};
}

// SMB mounts (the kernel's, and FUSE ones such as smbnetfs) show modes
// the server makes up from its own attributes, and take chmod without
// effect: they tell nothing of who may write.
bool modes_mean_nothing(int directory) {
  constexpr long kFuse = 0x65735546, kCifs = static_cast<long>(0xFF534D42), kSmb2 = static_cast<long>(0xFE534D42),
                 kSmb = 0x517B;
  struct statfs fs {};
  // When the file system cannot be told, the modes are taken at their word and judged.
  if (::fstatfs(directory, &fs) != 0) return false;
  // Both sides are compared as long, so a type with its top bit set also matches where long has 32
  // bits.
  const long type = static_cast<long>(fs.f_type);
  return type == kFuse || type == kCifs || type == kSmb2 || type == kSmb;
}

// Asked of the directory's descriptor, or of the file's name in it (not
// following a link there).
bool has_access_list(const Entry& e) {
  constexpr const char* kAcl = "system.posix_acl_access";
  // Size 0 asks for the attribute's length alone. A negative answer, such as no such attribute or
  // no support for it, counts as no list.
  return e.directory_fd >= 0 ? ::fgetxattr(e.directory_fd, kAcl, nullptr, 0) > 0
                             : ::lgetxattr(e.file.access.c_str(), kAcl, nullptr, 0) > 0;
}

// The permission bits (rwx as 4, 2, 1) a member of group who is not the
// owner has.
unsigned member_bits(const struct stat& st, gid_t group) {
  // The system consults one class of bits, never a mix: with mode 0664 a member gets 6 when the
  // file has the suite's group and 4 when it does not. Group bits that refuse are not made up for
  // by wider bits for others.
  return st.st_gid == group ? (st.st_mode >> 3) & 7 : st.st_mode & 7;
}

std::string described(const Entry& e) {
  return "mode " + mode_text(e.st.st_mode) + ", owner " + user_name(e.st.st_uid) + ", group " +
         group_info(e.st.st_gid).name;
}

// The command that would let the group in, for the finding's message.
std::string remedy(const Entry& e, gid_t group, const std::string& group_name) {
  // The group bits are named even when the file has another group, since they are the ones that
  // count after the chgrp. A directory of mode 0755 in another group gets "chgrp <group> and chmod
  // g+rwx,g+s".
  const std::string bits = e.directory ? "g+rwx" : e.need == Need::read ? "g+r" : "g+rw";
  const std::string chmod = "chmod " + bits + (e.directory && !(e.st.st_mode & S_ISGID) ? ",g+s" : "");
  if (e.st.st_gid == group) return chmod;
  return "chgrp " + group_name + " and " + chmod;
}

// An error ends the judging of an entry, so the setgid and sticky warnings come just for
// directories the member can already use.
void judge(const Entry& e, gid_t group, const std::string& group_name, Findings& findings) {
  if (has_access_list(e)) return;
  const unsigned bits = member_bits(e.st, group);
  const unsigned needed = e.directory ? 7 : e.need == Need::read ? 4 : 6;
  const std::string not_the_group =
      e.st.st_gid == group ? "" : "; its group is not the suite's group " + group_name;
  // All needed bits must be there: a directory with 5 fails against 7, and a read-write file with
  // 4 fails against 6 and is told as "cannot write".
  if ((bits & needed) != needed) {
    std::string what;
    if (e.directory) {
      what = "a member of the suite's group " + group_name +
             " cannot create files in it, so a station of theirs makes no temporary, table or index here";
    } else if (e.need == Need::read) {
      what = "a member of the suite's group " + group_name + " cannot read it";
    } else {
      what = "a member of the suite's group " + group_name + " cannot " + ((bits & 4) ? "write" : "read and write") +
             " it, so a station of theirs fails on it";
    }
    findings.add({e.file, kKind, Severity::error,
                  what + " (" + described(e) + not_the_group + "); to share it: " + remedy(e, group, group_name)});
    return;
  }
  if (!e.directory) return;
  // Asked just where the directory has the suite's group, because setgid hands the directory's own
  // group to new files.
  if (e.st.st_gid == group && !(e.st.st_mode & S_ISGID)) {
    findings.add({e.file, kKind, Severity::warning,
                  "not setgid (" + described(e) + "): a file a station creates here takes the group of the user "
                  "who runs it, which must then be " + group_name + " for the others to write it; chmod g+s"});
  }
  // Tested apart from setgid, so one directory can get both warnings.
  if (e.st.st_mode & S_ISVTX) {
    findings.add({e.file, kKind, Severity::warning,
                  "sticky (" + described(e) + "): only a file's owner can remove or replace it here, so the "
                  "temporaries of a stopped station stay until a station of the same user removes them; chmod -t"});
  }
}

}  // namespace

// Places 1 to 3 are the owner's letters, 4 to 6 the group's and 7 to 9 the others', so the special
// bits overwrite the x places 3, 6 and 9. A directory of mode 02775 is first "drwxrwxr-x", then
// "drwxrwsr-x".
std::string mode_text(mode_t mode) {
  std::string text = S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
  const char* letters = "rwx";
  for (int shift = 6; shift >= 0; shift -= 3)
    for (int bit = 0; bit < 3; ++bit) text += (mode >> (shift + 2 - bit)) & 1 ? letters[bit] : '-';
  // A capital shows the bit set without execute: a file of mode 02764 gives "-rwxrwSr--".
  auto special = [&](size_t at, mode_t flag, char set, char set_without_x) {
    if (mode & flag) text[at] = text[at] == 'x' ? set : set_without_x;
  };
  special(3, S_ISUID, 's', 'S');
  special(6, S_ISGID, 's', 'S');
  special(9, S_ISVTX, 't', 'T');
  return text;
}

void check_sharing(const Suite& suite, Findings& findings) {
  // The entries to judge, the root directory first; one reached under two
  // names is judged once. Each is looked at through its directory's
  // descriptor, never through a link.
  std::vector<Entry> entries;
  std::set<std::pair<dev_t, ino_t>> seen;
  // Device and inode identify an entry, and the first one kept wins, its need included.
  auto keep = [&](Entry e) {
    if (seen.insert({e.st.st_dev, e.st.st_ino}).second) entries.push_back(std::move(e));
  };
  // A name that is missing, a link or no regular file is passed over without a finding.
  auto add = [&](const CheckedFile& file, Need need) {
    Entry e{file, {}, false, need};
    if (file.access.empty() || ::lstat(file.access.c_str(), &e.st) != 0 || !S_ISREG(e.st.st_mode)) return;
    keep(std::move(e));
  };
  auto add_directory = [&](const std::string& dos_dir) {
    const SuiteDirectory* d = suite.directory(dos_dir);
    Entry e{{d ? d->dos() : dos_dir, d ? d->host() : suite.paths.host(dos_dir), {}, false}, {}, true, Need::read_write};
    if (d == nullptr || !d->readable() || ::fstat(d->fd(), &e.st) != 0) return;
    // Borrowed from the suite's directory; nothing here closes it.
    e.directory_fd = d->fd();
    keep(std::move(e));
  };
  // Must come before the other entries: the code below takes entries.front() to be the root.
  add_directory("\\");
  if (entries.empty()) return;  // the drive is gone
  if (modes_mean_nothing(entries.front().directory_fd)) return;
  std::vector<std::string> help_tables;
  for (const std::string help : {kHelpTableHome, kHelpTableLocal}) {
    struct stat st {};
    const CheckedFile table = suite.file(help + ".DBF");
    if (table.access.empty() || ::lstat(table.access.c_str(), &st) != 0) continue;
    help_tables.push_back(help);
    if (help == kHelpTableHome) add_directory("\\VARN\\");
  }
  for (const SuiteModule& m : suite.modules)
    if (!m.directory.empty()) add_directory(m.directory);

  for (const char* name : {"VARN.DAT", "VARNERR.TXT"}) add(suite.file(name), Need::read_write);
  for (const char* name : {"COLORSET.DAT", "VARNPAS.DOC"}) add(suite.file(name), Need::read);
  for (const std::string& help : help_tables)
    for (const char* suffix : {".DBF", ".DBT", ".NTX"}) add(suite.file(help + suffix), Need::read_write);
  for (const SuiteModule& m : suite.modules)
    if (!m.directory.empty()) add(suite.file(m.directory + "VARNPAS.CFG"), Need::read_write);

  const gid_t group = entries.front().st.st_gid;
  const GroupInfo info = group_info(group);
  // Owners are counted over all entries, which is why none is judged while they are still being
  // gathered.
  std::set<uid_t> owners;
  for (const Entry& e : entries) owners.insert(e.st.st_uid);
  const mode_t root_mode = entries.front().st.st_mode;
  // One sign is enough. A root of mode 0755, a single owner and an empty member list end the
  // check; one file with a second owner lets it go on.
  const bool shared = (root_mode & (S_IWGRP | S_ISGID)) || owners.size() > 1 || info.has_members;
  if (!shared) return;
  for (const Entry& e : entries) judge(e, group, info.name, findings);
}

}  // namespace varn::check
