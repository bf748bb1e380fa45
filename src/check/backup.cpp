#include "check/backup.h"

#include <fcntl.h>

#include <ctime>
#include <string>

#include "platform/files/file_io.h"
#include "platform/files/temp_file.h"

namespace varn::check {

Result<std::filesystem::path> keep_backup(const std::filesystem::path& file) {
  auto in = file_io::open(file, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!in) return in.status();
  auto temp = TempFile::create(file.parent_path(), "BK", ".$$T");
  if (!temp) return temp.status();
  std::string block(1 << 20, '\0');
  for (uint64_t at = 0;;) {
    size_t got = 0;
    Status s = file_io::read_at(in->get(), block.data(), block.size(), at, got, file);
    if (!s) return s;
    if (got == 0) break;
    s = temp->write_at(std::string_view(block.data(), got), at);
    if (!s) return s;
    at += got;
  }
  Status s = file_io::sync(temp->fd(), temp->path());
  if (!s) return s;
  // The copy closed and then given the first dated name free: a name that
  // stands (a repair in the same second, or one another user planted) is
  // never replaced, and the next is tried.
  const std::filesystem::path copy = temp->release();
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path target = file;
  target += std::string(".") + stamp + ".BAK";
  for (int n = 2;; ++n) {
    s = file_io::rename_new(copy, target);
    if (s) return target;
    if (s.os_error() != EEXIST || n > 99) {
      (void)file_io::remove(copy);
      return s;
    }
    target = file;
    target += std::string(".") + stamp + "-" + std::to_string(n) + ".BAK";
  }
}

}  // namespace varn::check
