#include "platform/db/dbt_memo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/db/byte_order.h"
#include "platform/files/file_io.h"
#include "platform/files/write_undo.h"
#include "platform/files/temp_file.h"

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
  // Built beside and put in place whole, so that a name planted in the
  // directory is replaced, never followed or truncated.
  auto temp = TempFile::create(file.parent_path(), "DT", ".$$T");
  if (!temp) return Status::io_error(file.string(), temp.status().os_error(), "create failed",
                                     Status::Operation::create);
  Status s = temp->write_at(encode_header(1), 0);
  if (s) s = temp->replace(file);
  return s;
}

Result<std::unique_ptr<DbtMemo>> DbtMemo::open(const std::filesystem::path& file, bool read_only) {
  auto opened = file_io::open(file, read_only ? O_RDONLY : O_RDWR | O_NOFOLLOW);  // a link: ELOOP
  const int refused = opened ? 0 : opened.status().os_error();
  if (!read_only && (refused == EACCES || refused == EROFS)) {
    opened = file_io::open(file, O_RDONLY);
    read_only = true;
  }
  if (!opened) return opened.status();
  return std::unique_ptr<DbtMemo>(new DbtMemo(std::move(*opened), file, read_only));
}

DbtMemo::~DbtMemo() = default;

Result<std::string> DbtMemo::read_raw(uint32_t block) {
  struct stat st {};
  if (::fstat(fd_.get(), &st) != 0) return Status::io_error(file_.string(), errno, "stat failed");
  const uint64_t start = static_cast<uint64_t>(block) * kBlockSize;
  if (block == 0 || start >= static_cast<uint64_t>(st.st_size))
    return Status::corruption("memo block " + std::to_string(block) + " lies past the end of the memo file",
                              file_.string());
  std::string bytes;
  constexpr size_t kChunk = 16 * 1024;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  for (;;) {
    const size_t had = bytes.size();
    // No further than the end the stat saw, so that a note that ends there
    // takes one read, not a second one that finds the end; a file grown
    // since is read on by the next round.
    const uint64_t at = start + had;
    const size_t want = at < size ? static_cast<size_t>(std::min<uint64_t>(kChunk, size - at)) : kChunk;
    bytes.resize(had + want);
    size_t n = 0;
    Status s = file_io::read_at(fd_.get(), bytes.data() + had, want, at, n, file_);
    if (!s) return s;
    bytes.resize(had + n);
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
  return file_io::write_at(fd_.get(), bytes, offset, file_);
}

Result<DbtMemo::Written> DbtMemo::write(uint32_t old_block, std::string_view text, Placement placement,
                                        const HeaderLock& with_header_lock) {
  const std::string stored = stored_text(text);
  if (stored.empty()) return Written{};
  if (read_only_) return Status::io_error(file_.string(), EACCES, "memo file is read-only", Status::Operation::write);
  std::string bytes = stored + "\x1A\x1A";
  const uint32_t blocks = blocks_for(stored.size());
  if (old_block != 0) {
    auto old = read_raw(old_block);
    // An old memo that cannot be read any more is left where it is and the
    // new text goes to fresh blocks.
    if (old && placement == Placement::new_blocks && *old == stored) {
      Written unchanged;
      unchanged.block = old_block;
      return unchanged;
    }
    if (old && placement == Placement::over_old_when_it_fits && blocks <= blocks_for(old->size())) {
      // Over the old text: a write that fails puts the old text back. It
      // made the file longer only where the old text ended the file short
      // of its last block; that is cut off again under the header lock,
      // unless another memo was placed after it meanwhile.
      const uint64_t at = static_cast<uint64_t>(old_block) * kBlockSize;
      auto undo = WriteUndo::begin(fd_.get(), file_);
      Status s = undo ? undo->keep(at, bytes.size()) : undo.status();
      if (s) s = pwrite_all(bytes, at);
      if (!s) {
        if (undo) {
          undo->put_back();
          if (at + bytes.size() > undo->size())
            (void)with_header_lock([&]() -> Status {
              struct stat st {};
              if (::fstat(fd_.get(), &st) == 0 && static_cast<uint64_t>(st.st_size) <= at + bytes.size())
                (void)file_io::truncate(fd_.get(), undo->size(), file_);
              return Status::ok();
            });
        }
        return s;
      }
      Written over;
      over.block = old_block;
      return over;
    }
  }
  bytes.resize(static_cast<size_t>(blocks) * kBlockSize, '\0');
  Written placed;
  Status s = with_header_lock([&]() -> Status {
    char head[4];
    size_t n = 0;
    Status r = file_io::read_at(fd_.get(), head, 4, 0, n, file_);
    if (!r) return r;
    if (n != 4) return Status::corruption("memo file header cut short", file_.string());
    const uint32_t pointer = get_u32(head);
    // Block 0 is the header: a pointer there is damage, not a place to write.
    if (pointer == 0) return Status::corruption("memo file's next free block lies in its header", file_.string());
    // A pointer below the end of the file (damage, or another writer's
    // leftover) would put the new text over memos in use: the next free
    // block is at least the file's end, its size rounded up to whole blocks.
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return Status::io_error(file_.string(), errno, "stat failed");
    const uint64_t end = (static_cast<uint64_t>(st.st_size) + kBlockSize - 1) / kBlockSize;
    if (end > 0xFFFFFFFFull) return Status::io_error(file_.string(), EFBIG, "memo file full");
    const uint32_t next = std::max(pointer, static_cast<uint32_t>(end));
    if (static_cast<uint64_t>(next) + blocks > 0xFFFFFFFFull)
      return Status::io_error(file_.string(), EFBIG, "memo file full", Status::Operation::write);
    // Text first, then the header: a crash between the two leaves unused
    // blocks, never a header pointing below a memo in use.
    // A write that fails leaves the file as it was (size and header).
    auto undo = WriteUndo::begin(fd_.get(), file_);
    Status w = undo ? undo->keep(static_cast<uint64_t>(next) * kBlockSize, bytes.size()) : undo.status();
    if (w) w = undo->keep(0, 4);
    if (w) w = pwrite_all(bytes, static_cast<uint64_t>(next) * kBlockSize);
    char updated[4];
    put_u32(updated, next + blocks);
    if (w) w = pwrite_all(std::string_view(updated, 4), 0);
    if (!w) {
      if (undo) undo->undo();
      return w;
    }
    placed.block = next;
    placed.new_blocks = true;
    placed.next_free = next + blocks;
    placed.size = (static_cast<uint64_t>(next) + blocks) * kBlockSize;
    placed.undo.emplace(std::move(undo.value()));
    return Status::ok();
  });
  if (!s) return s;
  return placed;
}

void DbtMemo::take_back(Written& written, const HeaderLock& with_header_lock) {
  if (!written.new_blocks || !written.undo) return;
  (void)with_header_lock([&]() -> Status {
    // Only while nothing was placed after the new blocks: the header still
    // points just past them and the file ends there.
    char head[4];
    size_t n = 0;
    Status r = file_io::read_at(fd_.get(), head, 4, 0, n, file_);
    struct stat st {};
    if (!r || n != 4 || get_u32(head) != written.next_free || ::fstat(fd_.get(), &st) != 0 ||
        static_cast<uint64_t>(st.st_size) != written.size)
      return Status::ok();
    written.undo->undo();
    return Status::ok();
  });
  written.undo.reset();
  written.new_blocks = false;
}

Status DbtMemo::sync() { return file_io::sync(fd_.get(), file_); }

}  // namespace varn::db
