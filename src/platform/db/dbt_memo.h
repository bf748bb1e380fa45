// DbtMemo: the DBT memo file of a table with memo fields (docs/formats.md,
// "DBT memo file").
//
//   offset size  block 0, the header (512 bytes)
//        0    4  next free block: where the next appended memo starts
//        4  508  reserved (written as zeros; some writers put 0x03 at 16)
//   block b (from 1) at b * 512: a memo's text, then 0x1A 0x1A, filling
//   ceil((length + 2) / 512) whole blocks. There is no length field.
//
// Reading stops at the pair 0x1A 0x1A; a lone 0x1A, or no 0x1A at all, at
// the end of the file ends the text too (other writers leave both). The
// file need not be a whole number of blocks long.
//
// Writing: a 0x1A inside a memo's text is dropped (readers that stop at the
// first 0x1A would cut the memo there). A changed memo is written over its
// old blocks when it fits in them (the old text's blocks, counted by
// scanning it); otherwise it goes to the next free block, read and advanced
// under the table's header lock. That block is taken as at least the end of
// the file (its size rounded up to whole blocks), so that a damaged pointer
// into blocks in use never puts a note over another; a pointer to block 0
// (the header) is damage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/result.h"

namespace varn::db {

class DbtMemo {
 public:
  static constexpr int kBlockSize = 512;
  static constexpr char kEnd = 0x1A;

  // The length of the text at the start of bytes (bytes run from the memo's
  // first block to the end of what was read). nullopt when neither the pair
  // 0x1A 0x1A nor, with at_eof, the end of the bytes ends it.
  static std::optional<size_t> text_length(std::string_view bytes, bool at_eof);
  // The text as stored: 0x1A dropped.
  static std::string stored_text(std::string_view text);
  // Blocks a memo of this text length takes.
  static uint32_t blocks_for(size_t length) {
    return static_cast<uint32_t>((length + 2 + kBlockSize - 1) / kBlockSize);
  }
  // The 512 header bytes of a memo file whose next free block is next_free.
  static std::string encode_header(uint32_t next_free);

  // Creates an empty memo file (the header block, next free 1).
  static Status create(const std::filesystem::path& file);
  // Opens a memo file; read_only when it may not be written.
  static Result<std::unique_ptr<DbtMemo>> open(const std::filesystem::path& file, bool read_only);
  ~DbtMemo();
  DbtMemo(const DbtMemo&) = delete;
  DbtMemo& operator=(const DbtMemo&) = delete;

  // The memo starting at block. corruption when the block lies past the end
  // of the file (or is block 0, the header).
  Result<std::string> read(uint32_t block);
  // Writes text as the new content of the memo at old_block (0: none yet)
  // and returns the block it now starts at (0 for an empty text: no block).
  // with_header_lock runs its argument while the table's header lock is
  // held (for a new block), and returns the argument's status or the lock's.
  // Pre: the record holding the memo is locked (or the table exclusive).
  Result<uint32_t> write(uint32_t old_block, std::string_view text,
                         const std::function<Status(const std::function<Status()>&)>& with_header_lock);
  Status sync();
  const std::filesystem::path& file() const { return file_; }

 private:
  DbtMemo(int fd, std::filesystem::path file, bool read_only)
      : fd_(fd), file_(std::move(file)), read_only_(read_only) {}
  // Length of the memo's text at block; corruption past the end.
  Result<std::string> read_raw(uint32_t block);
  Status pwrite_all(std::string_view bytes, uint64_t offset);

  int fd_;
  std::filesystem::path file_;
  bool read_only_;
};

}  // namespace varn::db
