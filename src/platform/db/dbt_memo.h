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
// scanning it) and the caller allows it; otherwise it goes to the next free
// block, read and advanced under the table's header lock. That block is
// taken as at least the end of the file (its size rounded up to whole
// blocks), so that a damaged pointer into blocks in use never puts a note
// over another; a pointer to block 0 (the header) is damage.
//
// A memo in new blocks changes nothing that a reader sees until the record
// takes the new block number: a change of a memo and other fields of the
// record is made so, and its record's one write makes the whole change. When
// that write fails, take_back gives the new blocks back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/result.h"
#include "platform/files/owned_fd.h"
#include "platform/files/write_undo.h"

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
  // Runs its argument while the table's header lock is held, and returns
  // the argument's status or the lock's.
  using HeaderLock = std::function<Status(const std::function<Status()>&)>;
  // Where a changed memo may go: over its old text when it fits (the write
  // is then the whole change), or always to new blocks, leaving the old
  // text as it is until the record takes the new block (a memo unchanged
  // then stays where it is, unwritten).
  enum class Placement { over_old_when_it_fits, new_blocks };
  // What write did, for take_back.
  struct Written {
    uint32_t block = 0;        // where the memo now starts (0: empty text)
    bool new_blocks = false;   // block was allocated by this write
    uint32_t next_free = 0;    // the header's next free block it left
    uint64_t size = 0;         // the file's size it left
    std::optional<WriteUndo> undo;  // the file before it, for new blocks
  };
  // Writes text as the new content of the memo at old_block (0: none yet).
  // New blocks are taken under with_header_lock. A write that fails leaves
  // the file as it was. Pre: the record holding the memo is locked (or the
  // table exclusive).
  Result<Written> write(uint32_t old_block, std::string_view text, Placement placement,
                        const HeaderLock& with_header_lock);
  // Gives back the new blocks of written, whose record could not take them:
  // the file's size and next free block as they were, where no other memo
  // was placed after them since; else they stay unused, as a writer cut off
  // leaves them. Best effort: the failure it follows is what is reported.
  void take_back(Written& written, const HeaderLock& with_header_lock);
  Status sync();
  const std::filesystem::path& file() const { return file_; }

 private:
  DbtMemo(OwnedFd fd, std::filesystem::path file, bool read_only)
      : fd_(std::move(fd)), file_(std::move(file)), read_only_(read_only) {}
  // Length of the memo's text at block; corruption past the end.
  Result<std::string> read_raw(uint32_t block);
  Status pwrite_all(std::string_view bytes, uint64_t offset);

  OwnedFd fd_;
  std::filesystem::path file_;
  bool read_only_;
};

}  // namespace varn::db
