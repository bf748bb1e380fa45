// DosPaths: the program speaks DOS paths; this turns them into host paths.
//
// The root of the current drive is a host directory (setting "drive");
// other drive letters map to host directories (settings "drive.C" ...; an
// unmapped letter is the current drive). Backslashes separate components;
// each component is matched without regard to case against what exists on
// disk; a component that does not exist yet (a file the program creates) is
// taken in capitals. Relative names are taken from the current directory,
// a DOS directory on the current drive ("\" by default).
//
//   "\VARNPOS\" + "VARNPAS.CFG"  ->  DRIVE/VARNPOS/VARNPAS.CFG  (or DRIVE/varnpos/... if so on disk)
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace varn {

class DosPaths {
 public:
  DosPaths(std::filesystem::path drive_root, std::map<char, std::filesystem::path> letters = {},
           std::string current_directory = "\\");

  // The host path for a DOS name (see the class comment).
  std::filesystem::path host(std::string_view dos_name) const;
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
  std::filesystem::path drive_root_;
  std::map<char, std::filesystem::path> letters_;
  std::string current_directory_;
};

}  // namespace varn
