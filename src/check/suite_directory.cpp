#include "check/suite_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/files/dos_path.h"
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

std::filesystem::path fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The directory an open descriptor names, as the kernel resolved it.
std::filesystem::path real_path(int fd) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink(fd_path(fd), ec);
  return ec ? std::filesystem::path() : p;
}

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
  SuiteDirectory d(std::move(dos), host);
  int current = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (current < 0) return d;
  auto trusted = [&](uid_t uid) { return uid == 0 || uid == suite_owner; };
  bool through_link = false;
  std::filesystem::path walked = root;
  for (const std::filesystem::path& part : host.lexically_relative(root)) {
    if (part.empty() || part == ".") continue;
    walked /= part;
    const std::string name = part.string();
    int next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (next < 0 && (errno == ELOOP || errno == ENOTDIR) &&
        ::fstatat(current, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      if (!trusted(st.st_uid)) {
        d.reach_ = Reach::refused;
        d.note_ = "reached through the symbolic link " + walked.string() + ", which belongs to " +
                  owner_name(st.st_uid) + ", not to the suite's owner or root: not followed, so nothing in it is " +
                  "checked or repaired";
        ::close(current);
        return d;
      }
      next = ::openat(current, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (next >= 0 && (::fstat(next, &st) != 0 || !trusted(st.st_uid))) {
        d.reach_ = Reach::refused;
        d.note_ = "reached through the symbolic link " + walked.string() + " to a directory that belongs to " +
                  owner_name(st.st_uid) + ", not to the suite's owner or root: not followed, so nothing in it is " +
                  "checked or repaired";
        ::close(next);
        ::close(current);
        return d;
      }
      through_link = true;
    }
    const int error = errno;
    ::close(current);
    if (next < 0) {
      if (error == ENOTDIR) {
        d.reach_ = Reach::not_directory;
        d.note_ = "not a directory";
      }
      return d;
    }
    current = next;
  }
  d.fd_ = current;
  d.reach_ = Reach::full;
  if (through_link) {
    std::error_code ec;
    const std::filesystem::path drive = std::filesystem::canonical(root, ec);
    const std::filesystem::path target = real_path(current);
    if (ec || target.empty() || !inside(target, drive)) {
      d.reach_ = Reach::read_only;
      d.note_ = "reached through a symbolic link to " + target.string() +
                ", outside the drive: checked, but --repair changes nothing in it";
    }
  }
  return d;
}

SuiteDirectory::SuiteDirectory(SuiteDirectory&& o) noexcept
    : dos_(std::move(o.dos_)), host_(std::move(o.host_)), fd_(o.fd_), reach_(o.reach_), note_(std::move(o.note_)) {
  o.fd_ = -1;
}

SuiteDirectory::~SuiteDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

std::filesystem::path SuiteDirectory::access() const { return fd_ >= 0 ? fd_path(fd_) : std::filesystem::path(); }

CheckedFile SuiteDirectory::file(std::string_view name) const {
  CheckedFile f;
  f.dos = (dos_.empty() || dos_.back() == '\\' ? dos_ : dos_ + "\\") + ascii_upper(name);
  if (fd_ < 0) {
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
  if (fd_ < 0) return found;
  const int copy = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (copy < 0) return found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::fdopendir(copy), ::closedir);
  if (!dir) {
    ::close(copy);
    return found;
  }
  while (const dirent* e = ::readdir(dir.get())) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") found.emplace_back(n);
  }
  return found;
}

}  // namespace varn::check
