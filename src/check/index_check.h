// IndexCheck: an NTX index against its table. The walk (verify_ntx) checks
// the order, the page structure and the free chain; the key expression must
// parse against the table's fields, mean what the key the index is meant to
// have means as the program's expression reader takes it (other letters
// and blanks, or another tool's spelling, are the same key), not still
// name the progress bar's FCINDEX() that a build cut off leaves, and give
// keys of the header's key size; and every record's key must be in the
// index exactly once, under its own record number. The index is read only
// when a regular file stands at its name (OpenedFile).
//
// Memory stays small however large the table: a sum of a hash of each
// (key, record number) pair on either side, compared at the end with the
// count of entries; only when they disagree (or the index is unique) is the
// index walked with one bit per record for the record numbers seen, to say
// what is wrong. A key that is a span of the record (fields side by side)
// is hashed where it lies. An index of megabytes is walked in parts side
// by side; where they show a key in two entries, once more in order, to
// name it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "check/finding.h"
#include "check/opened_file.h"
#include "check/table_check.h"
#include "platform/db/key_expression.h"
#include "platform/db/ntx_header.h"
#include "platform/db/ntx_verifier.h"

namespace varn::check {

class IndexCheck {
 public:
  // expected_key: the key expression the suite builds this index on.
  IndexCheck(CheckedFile index, const CheckedTable& table, std::string expected_key);
  IndexCheck(const IndexCheck&) = delete;
  IndexCheck& operator=(const IndexCheck&) = delete;

  // Reads the index's header and readies visit for its key. False when
  // there is no index (nothing to check).
  bool prepare();
  // Walks the index; may run in another thread while the table's records
  // are visited. False when the index is unsound (the finding is added) or
  // its header changed since prepare (changed() tells; the sums are then
  // no test): finish need not be called.
  bool walk(Findings& findings);
  // What one part of the table's records sums to (parts may be read side
  // by side, each with its own).
  struct alignas(64) TablePart {
    uint64_t sum = 0;
    std::string key;
  };
  // Each record of the table (its bytes as stored), in any order and any
  // part; then each part once through add.
  void visit(TablePart& part, const char* record, uint32_t recno) const;
  void add(const TablePart& part) { table_sum_ += part.sum; }
  void finish(Findings& findings);
  // Help keys that stand in more than one entry, as the walk meets them
  // in key order (equal keys in record order): the number of such keys,
  // the first of them, its first records and how many share it.
  struct RepeatedKeys {
    uint64_t keys = 0;
    std::string first;
    std::vector<uint32_t> records;  // the first few
    uint64_t sharing = 0;
  };
  // True iff the walk can tell the table's repeated keys: the key is the
  // one meant and the index is not unique (which keeps one entry a key).
  bool may_tell_repeated_keys() const { return expression_.has_value() && !unique_; }
  // The table's repeated keys, known once finish found every record's
  // key in the index exactly once; nullptr otherwise.
  const RepeatedKeys* repeated_keys() const { return matches_ && may_tell_repeated_keys() ? &repeated_ : nullptr; }
  static constexpr size_t kRecordsNamed = 5;

  // The index header's update counter as the walk read it.
  uint16_t counter() const { return counter_; }
  // True when the index was made anew between prepare and walk.
  bool changed() const { return changed_; }

 private:
  void add(Findings& findings, std::string message);
  // What is wrong with the key of an index with this header, or "".
  std::string key_problem(const db::NtxHeader& h);
  // One walk of the index summing its entries; detailed also marks each
  // record's entry, to count those named twice or never.
  Result<db::NtxReport> walk_entries(bool detailed);
  // The sums in parts side by side, with whether a key may stand twice.
  Result<db::NtxReport> walk_in_parts();
  // True iff two entries side by side, in a part or across two, have one
  // key's hash.
  bool parts_repeat() const;
  // An index of this size or more is walked in parts, as many as a table's
  // records are read in at most (check/record_blocks.h).
  static constexpr uint64_t kPartBytes = 4 << 20;

  CheckedFile index_;
  OpenedFile opened_;
  std::string refusal_;  // what stands at the index's name instead of a file
  const CheckedTable& table_;
  std::string expected_key_;
  db::KeyExpression::Functions functions_;
  std::optional<db::KeyExpression> expression_;
  int key_size_ = 0, decimals_ = 0;
  int span_ = -1;  // the key's offset in the record when it is a span of it
  bool unique_ = false;
  uint16_t counter_ = 0;
  std::optional<db::NtxHeader> header_;  // as prepare read it
  std::string problem_;                   // what is wrong with its key, or ""
  bool changed_ = false;
  // What the walk changes at every entry, on cache lines of its own (the
  // table's records are visited meanwhile).
  alignas(64) std::vector<bool> seen_;
  // What each part of a walk in parts sums, on cache lines of its own.
  struct alignas(64) PartSums {
    uint64_t sum = 0, entries = 0, beyond = 0;
    uint64_t first_hash = 0, last_hash = 0;
    uint32_t first_beyond = 0;
    bool repeat = false;
  };
  std::vector<PartSums> parts_;
  uint64_t index_sum_ = 0, entries_ = 0;
  bool detailed_ = false;
  uint64_t distinct_ = 0, beyond_ = 0, twice_ = 0;
  uint32_t first_beyond_ = 0, first_twice_ = 0;
  RepeatedKeys repeated_;
  uint64_t previous_hash_ = 0;  // of the key the walk met last
  bool in_run_ = false;
  bool matches_ = false;
  alignas(64) uint64_t table_sum_ = 0;
};

}  // namespace varn::check
