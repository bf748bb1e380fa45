#include "platform/files/write_undo.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/file_io.h"

namespace varn {

Result<WriteUndo> WriteUndo::begin(int fd, const std::filesystem::path& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::io_error(path.string(), errno, "stat failed");
  return WriteUndo(fd, path, static_cast<uint64_t>(st.st_size));
}

Status WriteUndo::keep(uint64_t offset, size_t size) {
  if (offset >= size_) return Status::ok();
  Kept kept{offset, std::string(static_cast<size_t>(std::min<uint64_t>(size, size_ - offset)), '\0')};
  size_t got = 0;
  Status s = file_io::read_at(fd_, kept.bytes.data(), kept.bytes.size(), offset, got, path_);
  if (!s) return s;
  kept.bytes.resize(got);
  kept_.push_back(std::move(kept));
  return Status::ok();
}

void WriteUndo::undo() {
  // The cut first: it frees the space the failed writes took, which the
  // writes back may need on a file system that allocates anew.
  (void)file_io::truncate(fd_, size_, path_);
  put_back();
}

void WriteUndo::put_back() {
  for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) (void)file_io::write_at(fd_, it->bytes, it->offset, path_);
  kept_.clear();
}

}  // namespace varn
