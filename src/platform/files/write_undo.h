// WriteUndo: puts a file back as it was when a change made of several
// writes (an appended record and the header's count, a memo and the memo
// file's next free block) cannot be completed, as on a full disk or past a
// file-size limit: the bytes each write would overwrite inside the file are
// kept before it, and undo() writes them back and cuts the file to its old
// size. Other readers then never see a half record or a header that tells
// of one. Writes inside the old size need no new space, so the undo itself
// goes through on a full disk.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/errors/result.h"

namespace varn {

class WriteUndo {
 public:
  // Notes the file's size now.
  static Result<WriteUndo> begin(int fd, const std::filesystem::path& path);
  // Notes size as the file's size now, for the file's only writer, which
  // knows it without asking the file system.
  static WriteUndo begin_at(int fd, const std::filesystem::path& path, uint64_t size) {
    return WriteUndo(fd, path, size);
  }

  // Keeps what lies in [offset, offset + size) inside the old size, before
  // a write there.
  Status keep(uint64_t offset, size_t size);
  // Writes back what was kept, the last first, and cuts the file to the old
  // size. Best effort: the failure being undone is what the caller reports.
  // Only where nobody else can have made the file longer meanwhile (its
  // writers hold a lock that excludes it).
  void undo();
  // Writes back what was kept, the last first, and leaves the size: for
  // writes inside the file that others may make longer meanwhile.
  void put_back();
  // The file's size when begin was called.
  uint64_t size() const { return size_; }

 private:
  WriteUndo(int fd, std::filesystem::path path, uint64_t size) : fd_(fd), path_(std::move(path)), size_(size) {}
  struct Kept {
    uint64_t offset;
    std::string bytes;
  };
  int fd_;
  std::filesystem::path path_;
  uint64_t size_;
  std::vector<Kept> kept_;
};

}  // namespace varn
