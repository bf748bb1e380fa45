// MemoCheck: a table's memo file against the table's memo pointers: every
// pointer a block number inside the memo file, no two notes sharing a block,
// and the header's next free block past every note (else the next note
// written would overwrite one). Reported, never repaired: which note owns a
// shared block cannot be told.
//
// One bit per block of the memo file is kept; each note is read once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "check/finding.h"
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
  void visit(const db::RecordView& record);
  void finish(Findings& findings);

 private:
  // The length in blocks of the note at block; 0 when it cannot be read.
  uint32_t note_blocks(uint32_t block);
  struct Problem {
    uint64_t count = 0;
    uint32_t first_record = 0;
    uint32_t first_block = 0;
  };
  void note(Problem& p, uint32_t recno, uint32_t block);

  CheckedFile memo_;
  const CheckedTable& table_;
  std::vector<int> memo_fields_;
  int fd_ = -1;
  uint64_t file_size_ = 0;
  uint32_t blocks_ = 0;       // in the file, the header block included
  uint32_t next_free_ = 0;    // from the header
  uint32_t notes_end_ = 1;    // one past the last block any note takes
  std::vector<bool> used_;
  Problem not_number_, outside_, shared_;
  std::string buffer_;
};

}  // namespace varn::check
