// DosPaths: the program speaks DOS paths; this turns them into host paths.
//
// The root of the current drive is a host directory (setting "drive");
// other drive letters map to host directories (settings "drive.C" ...; an
// unmapped letter is the current drive). Backslashes separate components;
// each component is matched without regard to case against what exists on
// disk; a component that does not exist yet (a file the program creates) is
// taken in capitals. Relative names are taken from the current directory,
// a DOS directory on the current drive ("\" by default); on another drive
// they are taken from its root. "." and ".." are followed as DOS follows
// them, but ".." never leaves the root of a drive. "/" separates as "\"
// does, and a name ends at its first NUL, so no name reaches outside the
// drive's directory however it is spelt.
//
// Where several entries match a component without regard to case, the one
// in capitals wins, then the one in small letters, then the first in byte
// order, however the name was asked for. Nothing is cached: a file that
// appears is found at once. A name whose components are all in capitals on
// disk costs one lookup; a file not there yet in such a directory two and
// reading the directory; other names a lookup per component, and reading
// the directory of each not found in capitals.
//
//   "\VARNPOS\" + "VARNPAS.CFG"  ->  DRIVE/VARNPOS/VARNPAS.CFG  (or DRIVE/varnpos/... if so on disk)
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/status.h"

namespace varn {

class DosPaths {
 public:
  DosPaths(std::filesystem::path drive_root, std::map<char, std::filesystem::path> letters = {},
           std::string current_directory = "\\");

  // The host path for a DOS name (see the class comment).
  std::filesystem::path host(std::string_view dos_name) const;
  // The host directory the DOS name lies in: host(dos_name).parent_path(),
  // without looking up the name's last component (a file that may not be
  // there, whose lookup would cost reading the directory).
  std::filesystem::path host_directory(std::string_view dos_name) const;
  // The DOS full name: the current directory put before a relative name,
  // the drive letter dropped for the current drive, in capitals
  // ("VARN.DAT" -> "\VARN.DAT"). Used in messages.
  std::string full_name(std::string_view dos_name) const;
  // FILE(): true iff the name is an existing file.
  bool exists(std::string_view dos_name) const;
  // ERASE: true iff the file was removed.
  bool erase(std::string_view dos_name) const;

  const std::filesystem::path& drive_root() const { return drive_root_; }
  const std::string& current_directory() const { return current_directory_; }

 private:
  // A DOS name taken apart: the host root of its drive, the drive letter when
  // it is another drive than the current one (else 0), and the components
  // from that root with "." and ".." followed.
  struct Parsed {
    const std::filesystem::path* root;
    char letter;
    std::vector<std::string> components;
  };
  Parsed parse(std::string_view dos_name) const;
  // The host path of the components from the root; last_entry (when given)
  // gets the lstat of the last one where its lookup made one and found it,
  // else st_mode 0.
  std::filesystem::path resolve(const Parsed& parsed, struct stat* last_entry) const;

  std::filesystem::path drive_root_;
  std::map<char, std::filesystem::path> letters_;
  std::string current_directory_;
};

}  // namespace varn
