/*
 * Walks from a drive's root to one directory, a component at a time, and keeps the descriptor it
 * ends on, so that file paths and listings go through it and not through the host path. open()
 * settles the reach, the note and the descriptor once; access(), file() and names() then just test
 * whether the descriptor is open. A directory that could not be entered still gives an object,
 * with its names for messages.
 */
#include "check/suite_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>

#include "platform/files/dos_path.h"
#include "platform/files/file_io.h"
#include "platform/values/ascii_text.h"

namespace varn::check {

namespace {

std::string owner_name(uid_t uid) {
  struct passwd pw {};
  struct passwd* found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &pw, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return "user " + std::to_string(uid);
}

// The path works only inside this process and only while fd stays open.
std::filesystem::path fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The directory an open descriptor names, as the kernel resolved it.
std::filesystem::path real_path(int fd) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink(fd_path(fd), ec);
  return ec ? std::filesystem::path() : p;
}

// Compares whole components, so /srv/drive2 does not lie inside /srv/drive, while root itself
// does. Links must be resolved beforehand, as only the spelling is compared.
bool inside(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

}  // namespace

SuiteDirectory SuiteDirectory::open(const std::filesystem::path& root, const std::filesystem::path& host,
                                    std::string dos, uid_t suite_owner) {
  // d starts as missing, so an early return below that sets no reach reports that, whatever the
  // errno was.
  SuiteDirectory d(std::move(dos), host);
  auto current = file_io::open(root, O_RDONLY | O_DIRECTORY);
  if (!current) return d;
  auto trusted = [&](uid_t uid) { return uid == 0 || uid == suite_owner; };
  bool through_link = false;
  std::filesystem::path walked = root;
  for (const std::filesystem::path& part : host.lexically_relative(root)) {
    if (part.empty() || part == ".") continue;
    walked /= part;
    auto next = file_io::open_at(current->get(), part, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    int error = next ? 0 : next.status().os_error();
    struct stat st {};
    // Opening a link with O_DIRECTORY and O_NOFOLLOW may fail with ENOTDIR as well as ELOOP, and a
    // plain file gives ENOTDIR too; the entry's own stat tells the link from the file.
    if ((error == ELOOP || error == ENOTDIR) &&
        ::fstatat(current->get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      if (!trusted(st.st_uid)) {
        d.reach_ = Reach::refused;
        d.note_ = "reached through the symbolic link " + walked.string() + ", which belongs to " +
                  owner_name(st.st_uid) + ", not to the suite's owner or root: not followed, so nothing in it is " +
                  "checked or repaired";
        return d;
      }
      next = file_io::open_at(current->get(), part, O_RDONLY | O_DIRECTORY);
      error = next ? 0 : next.status().os_error();
      // The owner is read from the descriptor just opened, the one the walk goes on from, and not
      // looked up by name again.
      if (next && (::fstat(next->get(), &st) != 0 || !trusted(st.st_uid))) {
        d.reach_ = Reach::refused;
        d.note_ = "reached through the symbolic link " + walked.string() + " to a directory that belongs to " +
                  owner_name(st.st_uid) + ", not to the suite's owner or root: not followed, so nothing in it is " +
                  "checked or repaired";
        return d;
      }
      through_link = true;
    }
    if (!next) {
      if (error == ENOTDIR) {
        d.reach_ = Reach::not_directory;
        d.note_ = "not a directory";
      }
      return d;
    }
    current = std::move(next);
  }
  d.fd_ = std::move(*current);
  d.reach_ = Reach::full;
  if (through_link) {
    // Only the final directory counts: a link that leaves the drive and a later one that comes
    // back end as full. A root or target that cannot be resolved is taken as outside.
    std::error_code ec;
    const std::filesystem::path drive = std::filesystem::canonical(root, ec);
    const std::filesystem::path target = real_path(d.fd_.get());
    if (ec || target.empty() || !inside(target, drive)) {
      d.reach_ = Reach::read_only;
      d.note_ = "reached through a symbolic link to " + target.string() +
                ", outside the drive: checked, but --repair changes nothing in it";
    }
  }
  return d;
}

std::filesystem::path SuiteDirectory::access() const {
  return fd_.is_open() ? fd_path(fd_.get()) : std::filesystem::path();
}

CheckedFile SuiteDirectory::file(std::string_view name) const {
  CheckedFile f;
  f.dos = (dos_.empty() || dos_.back() == '\\' ? dos_ : dos_ + "\\") + ascii_upper(name);
  if (!fd_.is_open()) {
    f.host = host_ / std::string(name);
    return f;
  }
  // The program's own matching, over the directory the descriptor holds.
  f.access = DosPaths(access()).host(name);
  f.host = host_ / f.access.filename();
  f.repairable = reach_ == Reach::full;
  return f;
}

std::vector<std::string> SuiteDirectory::names() const {
  std::vector<std::string> found;
  if (!fd_.is_open()) return found;
  // Opening "." anew gives a read position of its own. A dup of fd_ would share its position, and
  // a second call would start where the first stopped.
  auto copy = file_io::open_at(fd_.get(), ".", O_RDONLY | O_DIRECTORY);
  if (!copy) return found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy->get()), ::closedir);
  if (!dir) return found;
  (void)copy->release();  // the directory stream closes it
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") found.emplace_back(n);
  }
  return found;
}

}  // namespace varn::check
