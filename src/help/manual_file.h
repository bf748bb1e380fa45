// Where the manual viewer finds the module's manual: the suite's own
// (the document in the current directory of the current drive) always
// wins; without one, the copy installed with the program
// (Session::installed_data) is shown. ManualFile is the manual opened.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/files/low_file.h"
#include "platform/platform.h"

namespace varn {

// The open manual, read as the low-level file functions read it: a read
// delivers a count (none past the end or before the start), a seek keeps
// the position asked for, before the start too. A manual that exists but
// cannot be opened reads nothing. Closed when it goes. Pre: files outlives
// it.
class ManualFile {
 public:
  // handle: what the low-level open answered (-1: the open failed).
  ManualFile(LowFiles& files, int handle) : files_(&files), handle_(handle) {}
  ~ManualFile();
  ManualFile(ManualFile&& other) noexcept;
  ManualFile& operator=(ManualFile&&) = delete;
  ManualFile(const ManualFile&) = delete;
  ManualFile& operator=(const ManualFile&) = delete;

  // Returns the count delivered into buffer.
  int64_t read(char* buffer, int64_t count) { return files_->read(handle_, buffer, count); }
  // Returns the new position.
  int64_t seek(int64_t offset, LowFiles::Origin origin = LowFiles::from_start) {
    return files_->seek(handle_, offset, origin);
  }
  int64_t position() { return seek(0, LowFiles::from_current); }

 private:
  LowFiles* files_;
  int handle_;
};

// Opens the manual named document ("VARNPAS.DOC") for reading only, so that
// a read-only manual is shown all the same. Nothing when neither the suite
// nor the installation has it.
std::optional<ManualFile> open_manual(Platform& platform,
                                      const std::filesystem::path& installed_data,
                                      const std::string& document);

}  // namespace varn
