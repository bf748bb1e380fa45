// SuiteDirectory: one directory of the suite (the drive's root, \VARN\, a
// module's directory) opened once, from the root of its drive down, one
// component at a time with openat(O_NOFOLLOW | O_DIRECTORY), and then held
// open. Every file the checker reads or repairs in it is reached through
// this descriptor ("/proc/self/fd/N/NAME"), so the directory it names can
// never change under the check, and no file is reached through a link
// that another user of the suite planted on the way.
//
// The rule for links on the way (the root of a drive is taken as the
// settings give it; below it):
// - a link that belongs to root or to the suite's owner (the owner of the
//   drive's root directory), to a directory that belongs to one of them,
//   is followed. When that directory lies inside the drive it is checked
//   and repaired as any other; outside the drive it is checked, never
//   repaired (reach() == read_only), and the check says so;
// - any other link (one a member of the suite's group could have made) is
//   not followed: nothing in the directory is read or repaired, and the
//   check reports it (reach() == refused).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "platform/files/owned_fd.h"

namespace varn::check {

class SuiteDirectory {
 public:
  enum class Reach {
    full,          // checked and repaired
    read_only,     // through a trusted link to outside the drive: checked only
    refused,       // through a link that is not followed: untouched
    missing,       // no such directory
    not_directory, // something else stands at its name
  };

  // Opens host, a directory at or below root (the host directory of its
  // drive), as the class comment says. dos: its DOS full name ("\VARNPOS").
  // suite_owner: the owner of the current drive's root directory.
  static SuiteDirectory open(const std::filesystem::path& root, const std::filesystem::path& host,
                             std::string dos, uid_t suite_owner);

  SuiteDirectory(SuiteDirectory&& other) noexcept = default;
  SuiteDirectory& operator=(SuiteDirectory&&) = delete;
  SuiteDirectory(const SuiteDirectory&) = delete;

  Reach reach() const { return reach_; }
  // True iff files in it may be read (full or read_only).
  bool readable() const { return fd_.is_open(); }
  // Why it is read only, refused or not a directory, in words ("" for full).
  const std::string& note() const { return note_; }
  const std::string& dos() const { return dos_; }
  const std::filesystem::path& host() const { return host_; }
  int fd() const { return fd_.get(); }
  // The path that reaches the directory through its descriptor.
  std::filesystem::path access() const;

  // The file name in this directory: its spelling on disk matched as
  // varnpas matches it (without regard to case), its host path for
  // messages and the path that reaches it through the descriptor (empty
  // when the directory is not readable).
  CheckedFile file(std::string_view name) const;
  // The names of its entries ("." and ".." left out).
  std::vector<std::string> names() const;

 private:
  SuiteDirectory(std::string dos, std::filesystem::path host) : dos_(std::move(dos)), host_(std::move(host)) {}

  std::string dos_;
  std::filesystem::path host_;
  OwnedFd fd_;
  Reach reach_ = Reach::missing;
  std::string note_;
};

}  // namespace varn::check
