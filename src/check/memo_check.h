// MemoCheck: a table's memo file against the table's memo pointers: every
// pointer a block number inside the memo file and not 0 (the header: a
// writer that stored "0" for no note), no two notes sharing a block, and
// the header's next free block past every note (else the next note written
// would overwrite one). Reported, never repaired: which note owns a shared
// block cannot be told.
//
// The scan of the table (in parts side by side, or one) only marks where
// notes begin (one bit per block of the memo file); finish then reads the memo file front to back in large
// reads, finding where each note ends, so that a note that begins inside
// another shows. Only when one does is the table read again, to name the
// first record whose note it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/finding.h"
#include "check/opened_file.h"
#include "check/table_check.h"

namespace varn::check {

class MemoCheck {
 public:
  MemoCheck(CheckedFile memo, const CheckedTable& table);
  ~MemoCheck();
  MemoCheck(const MemoCheck&) = delete;
  MemoCheck& operator=(const MemoCheck&) = delete;

  // Opens the memo file. False (with a finding) when it cannot be read.
  bool open(Findings& findings);
  struct Problem {
    uint64_t count = 0;
    uint32_t first_record = 0;
    uint32_t first_block = 0;
  };
  // What one part of the table's records shows (parts may be read side by
  // side, each with its own, each in record order).
  struct alignas(64) TablePart {
    Problem not_number, outside, shared, zero;
  };
  // Each record of a part (its bytes as stored); then each part once
  // through add, in record order.
  void visit(TablePart& part, const char* record, uint32_t recno);
  void add(const TablePart& part);
  void finish(Findings& findings);

 private:
  // A memo field's pointer: 0 for none, -1 for no number, else the block
  // ("0" and blanks both give 0).
  static int64_t pointer(std::string_view raw);
  void note(Problem& p, uint32_t recno, uint32_t block);
  // One past the last byte of the note that begins at byte start.
  uint64_t note_end(uint64_t start);
  // Notes that begin inside another: the table read again for the records.
  void name_inside(const std::vector<uint32_t>& blocks);
  // The records whose note another names first, in record order: the
  // table read again (parts read side by side cannot tell which came first).
  void name_shared();

  CheckedFile memo_;
  const CheckedTable& table_;
  std::vector<std::pair<size_t, size_t>> memo_fields_;  // offset, length in the record
  OpenedFile opened_;
  int fd_ = -1;
  uint64_t file_size_ = 0;
  uint32_t blocks_ = 0;       // in the file, the header block included
  uint32_t next_free_ = 0;    // from the header
  uint32_t notes_end_ = 1;    // one past the last block any note takes
  std::vector<uint64_t> starts_;  // a bit per block: some note begins there
  Problem not_number_, outside_, shared_, zero_;
  unsigned parts_ = 0;  // added so far
  // What note_end read last: bytes [window_at_, window_at_ + window_.size()).
  std::string window_;
  uint64_t window_at_ = 0;
  bool read_failed_ = false;
};

}  // namespace varn::check
