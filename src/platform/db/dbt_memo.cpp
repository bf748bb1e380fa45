#include "platform/db/dbt_memo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/db/byte_order.h"
#include "platform/db/file_io.h"

namespace varn::db {

std::optional<size_t> DbtMemo::text_length(std::string_view bytes, bool at_eof) {
  const size_t pair = bytes.find("\x1A\x1A");
  if (pair != std::string_view::npos) return pair;
  if (!at_eof) return std::nullopt;
  // The end of the file ends the text; a lone 0x1A there is its terminator.
  if (!bytes.empty() && bytes.back() == kEnd) return bytes.size() - 1;
  return bytes.size();
}

std::string DbtMemo::stored_text(std::string_view text) {
  // 0x1A inside a memo is dropped, not refused: the memo editor can carry
  // one in from pasted text, and refusing would lose the whole note.
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != kEnd) out.push_back(c);
  return out;
}

std::string DbtMemo::encode_header(uint32_t next_free) {
  std::string h(kBlockSize, '\0');
  put_u32(h.data(), next_free);
  return h;
}

Status DbtMemo::create(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::io_error(file.string(), errno, "create failed");
  const std::string h = encode_header(1);
  const ssize_t n = ::pwrite(fd, h.data(), h.size(), 0);
  const int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(h.size())) return Status::io_error(file.string(), n < 0 ? err : ENOSPC);
  return Status::ok();
}

Result<std::unique_ptr<DbtMemo>> DbtMemo::open(const std::filesystem::path& file, bool read_only) {
  int fd = ::open(file.c_str(), (read_only ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd < 0 && !read_only && (errno == EACCES || errno == EROFS)) {
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    read_only = true;
  }
  if (fd < 0) {
    if (errno == ENOENT) return Status::not_found(file.string(), ENOENT);
    return Status::io_error(file.string(), errno, "open failed");
  }
  return std::unique_ptr<DbtMemo>(new DbtMemo(fd, file, read_only));
}

DbtMemo::~DbtMemo() { ::close(fd_); }

Result<std::string> DbtMemo::read_raw(uint32_t block) {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return Status::io_error(file_.string(), errno, "stat failed");
  const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
  if (block == 0 || start >= static_cast<uint64_t>(st.st_size))
    return Status::corruption("memo block " + std::to_string(block) + " lies past the end of the memo file",
                              file_.string());
  std::string bytes;
  constexpr size_t kChunk = 16 * 1024;
  for (;;) {
    const size_t had = bytes.size();
    bytes.resize(had + kChunk);
    ssize_t n;
    do n = ::pread(fd_, bytes.data() + had, kChunk, static_cast<off_t>(start + had));
    while (n < 0 && errno == EINTR);
    if (n < 0) return Status::io_error(file_.string(), errno, "read failed");
    bytes.resize(had + static_cast<size_t>(n));
    // Search again from one byte back: the pair may straddle two reads.
    const size_t from = had > 0 ? had - 1 : 0;
    auto len = text_length(std::string_view(bytes).substr(from), n == 0);
    if (len) {
      bytes.resize(from + *len);
      return bytes;
    }
  }
}

Result<std::string> DbtMemo::read(uint32_t block) { return read_raw(block); }

Status DbtMemo::pwrite_all(std::string_view bytes, uint64_t offset) {
  return db::pwrite_all(fd_, bytes, offset, file_);
}

Result<uint32_t> DbtMemo::write(
    uint32_t old_block, std::string_view text,
    const std::function<Status(const std::function<Status()>&)>& with_header_lock) {
  const std::string stored = stored_text(text);
  if (stored.empty()) return 0u;
  if (read_only_) return Status::io_error(file_.string(), EACCES, "memo file is read-only");
  std::string bytes = stored + "\x1A\x1A";
  const uint32_t blocks = blocks_for(stored.size());
  if (old_block != 0) {
    auto old = read_raw(old_block);
    // An old memo that cannot be read any more is left where it is and the
    // new text goes to fresh blocks.
    if (old && blocks <= blocks_for(old->size())) {
      Status s = pwrite_all(bytes, static_cast<uint64_t>(old_block) * kBlockSize);
      if (!s) return s;
      return old_block;
    }
  }
  bytes.resize(static_cast<size_t>(blocks) * kBlockSize, '\0');
  uint32_t placed = 0;
  Status s = with_header_lock([&]() -> Status {
    char head[4];
    ssize_t n;
    do n = ::pread(fd_, head, 4, 0);
    while (n < 0 && errno == EINTR);
    if (n != 4) return Status::corruption("memo file header cut short", file_.string());
    const uint32_t pointer = get_u32(head);
    // Block 0 is the header: a pointer there is damage, not a place to write.
    if (pointer == 0) return Status::corruption("memo file's next free block lies in its header", file_.string());
    // A pointer below the end of the file (damage, or another writer's
    // leftover) would put the new text over memos in use: the next free
    // block is at least the file's end, its size rounded up to whole blocks.
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return Status::io_error(file_.string(), errno, "stat failed");
    const uint64_t end = (static_cast<uint64_t>(st.st_size) + kBlockSize - 1) / kBlockSize;
    if (end > 0xFFFFFFFFull) return Status::io_error(file_.string(), EFBIG, "memo file full");
    const uint32_t next = std::max(pointer, static_cast<uint32_t>(end));
    if (static_cast<uint64_t>(next) + blocks > 0xFFFFFFFFull)
      return Status::io_error(file_.string(), EFBIG, "memo file full");
    // Text first, then the header: a crash between the two leaves unused
    // blocks, never a header pointing below a memo in use.
    Status w = pwrite_all(bytes, static_cast<uint64_t>(next) * kBlockSize);
    if (!w) return w;
    char updated[4];
    put_u32(updated, next + blocks);
    w = pwrite_all(std::string_view(updated, 4), 0);
    if (!w) return w;
    placed = next;
    return Status::ok();
  });
  if (!s) return s;
  return placed;
}

Status DbtMemo::sync() {
  if (::fdatasync(fd_) != 0) return Status::io_error(file_.string(), errno, "sync failed");
  return Status::ok();
}

}  // namespace varn::db
