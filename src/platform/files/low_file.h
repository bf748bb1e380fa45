// LowFiles: the low-level file functions (create, open, seek, read, write,
// close) with small integer handles. They report failure only by their
// result (-1, or a short count) and keep the OS error code of the last
// failed call (FERROR). Names are DOS names resolved through DosPaths.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "platform/files/dos_path.h"
#include "platform/files/owned_fd.h"

namespace varn {

class LowFiles {
 public:
  enum Access { read_only = 0, write_only = 1, read_write = 2 };
  enum Origin { from_start = 0, from_current = 1, from_end = 2 };

  explicit LowFiles(const DosPaths& paths) : paths_(paths) {}
  ~LowFiles();
  LowFiles(const LowFiles&) = delete;
  LowFiles& operator=(const LowFiles&) = delete;

  // FCREATE: a new file, or the existing one emptied in place (its owner,
  // group and mode stay). A symbolic link or anything but a regular file in
  // its place is refused, never followed.
  int create(std::string_view dos_name);
  // FOPEN: for writing, a symbolic link in the file's place is refused
  // (ELOOP); reading follows it.
  int open(std::string_view dos_name, Access access = read_only);
  // FOPEN of a host path outside the drives (a file installed with the
  // program).
  int open_host(const std::filesystem::path& host_path, Access access = read_only);
  // FSEEK: returns the new position; a position before the start is kept as
  // asked (reads there deliver nothing).
  int64_t seek(int handle, int64_t offset, Origin origin = from_start);
  // FREAD: returns the count delivered (0 on error, at the end, or before the start).
  int64_t read(int handle, char* buffer, int64_t count);
  int64_t write(int handle, std::string_view bytes);  // FWRITE
  bool close(int handle);                              // FCLOSE
  void close_all();
  int error() const { return error_; }  // FERROR

 private:
  struct Open {
    OwnedFd fd;
    std::filesystem::path path;  // for the fault plan and the errors
    int64_t position;
  };
  // Gives an open file the lowest free handle, as DOS does.
  int adopt(OwnedFd fd, std::filesystem::path path);

  const DosPaths& paths_;
  std::map<int, Open> open_;
  int error_ = 0;
};

}  // namespace varn
