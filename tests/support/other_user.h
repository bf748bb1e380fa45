// as_other_user: runs a function in a forked child as another user of the
// machine (uid and gid kOtherUser, no supplementary groups unless given), as a station
// logged in as someone else runs the program. The tests run as root, which
// every permission check lets through; the child cannot lean on that.
//
//   const int status = as_other_user([&] { ... return 0; });   // 0: passed
//
// The child ends with _exit (no destructors of the test's objects run) and
// tells its result by its exit status: the function's result, 120 when the
// user could not be changed, 121 for an exception, 128 + signal.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <vector>

namespace varn::testing {

inline constexpr unsigned kOtherUser = 12345;

inline int as_other_user(const std::function<int()>& body, unsigned uid = kOtherUser,
                         unsigned gid = kOtherUser, const std::vector<gid_t>& groups = {}) {
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (::setgroups(groups.size(), groups.data()) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0)
      ::_exit(120);
    int status = 121;
    try {
      status = body();
    } catch (...) {
    }
    ::_exit(status);
  }
  int raw = 0;
  while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// Gives path and everything under it to uid and gid, as a directory of the
// suite that the other user works in.
inline void give_to(const std::filesystem::path& path, unsigned uid = kOtherUser, unsigned gid = kOtherUser) {
  if (::lchown(path.c_str(), uid, gid) != 0) throw std::runtime_error("chown failed: " + path.string());
  if (std::filesystem::is_directory(std::filesystem::symlink_status(path)))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
      if (::lchown(entry.path().c_str(), uid, gid) != 0) throw std::runtime_error("chown failed");
}

}  // namespace varn::testing
