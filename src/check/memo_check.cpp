/*
 * Marks, while the table's records are scanned, the blocks at which memo fields say a note begins,
 * then walks the memo file to see how far those notes reach. open must succeed first, as it sizes
 * the bit map that visit writes. Parts may be visited side by side because that map is the one
 * thing they all write; add then merges their counts. finish comes last: it turns overlaps and bad
 * pointers into findings, and reads the table again only when records have to be named.
 */
#include "check/memo_check.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>

#include "check/record_blocks.h"
#include "platform/db/byte_order.h"
#include "platform/db/dbt_memo.h"
#include "platform/files/file_io.h"
#include "suite/shown_text.h"

namespace varn::check {

namespace {

constexpr size_t kWindow = 64 * 1024;
constexpr uint64_t kBlock = db::DbtMemo::kBlockSize;

}  // namespace

// Field offsets are taken once here, so that visit need not go through the table's header for each
// record. The table is held by reference and must outlive this object.
MemoCheck::MemoCheck(CheckedFile memo, const CheckedTable& table) : memo_(std::move(memo)), table_(table) {
  for (const db::FieldLayout& f : table.shape.header.fields) {
    if (f.spec.type == db::FieldType::memo) memo_fields_.emplace_back(f.offset, f.spec.length);
  }
}

MemoCheck::~MemoCheck() = default;

bool MemoCheck::open(Findings& findings) {
  opened_ = OpenedFile::open(memo_);
  if (!opened_.regular()) {
    // An unreachable file adds no finding here, though open still returns false.
    if (opened_.state() == OpenedFile::State::missing) {
      findings.add({memo_, "memo", Severity::error, "the memo file of " + table_text(table_.file.dos) + " is missing"});
    } else if (opened_.state() != OpenedFile::State::unreachable) {
      findings.add({memo_, opened_.state() == OpenedFile::State::link ? "link" : "memo", Severity::error,
                    opened_.refusal("the memo file")});
    }
    return false;
  }
  fd_ = opened_.fd();
  file_size_ = opened_.size();
  char head[4];
  size_t got = 0;
  if (!file_io::read_at(fd_, head, 4, 0, got, memo_.host) || got < 4) {
    findings.add({memo_, "memo", Severity::error, "the memo file has no header"});
    return false;
  }
  next_free_ = db::get_u32(head);
  // A last block that is only partly there counts as a block: with blocks of 512 bytes, a file of
  // 1025 bytes has 3, numbered 0 to 2. The cap keeps the count within 32 bits.
  blocks_ = static_cast<uint32_t>(std::min<uint64_t>((file_size_ + kBlock - 1) / kBlock, UINT32_MAX));
  starts_.assign((static_cast<size_t>(blocks_) + 63) / 64, 0);
  return true;
}

namespace {

// True iff the n bytes are all blanks, taken eight at a time.
bool all_blank(const char* p, size_t n) {
  constexpr uint64_t kBlanks = 0x2020202020202020ull;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // The field may begin at any offset in the record, so the bytes are copied out rather than
    // read through a cast pointer, which would need alignment.
    std::memcpy(&w, p + i, 8);
    if (w != kBlanks) return false;
  }
  for (; i < n; ++i)
    if (p[i] != ' ') return false;
  return true;
}

}  // namespace

// Blanks are skipped wherever they stand, so "   12" gives 12, and a field of blanks alone gives
// 0. Any other character that is no digit gives -1.
int64_t MemoCheck::pointer(std::string_view raw) {
  int64_t block = 0;
  bool digits = false;
  for (char c : raw) {
    if (c == ' ' && !digits) continue;
    if (c >= '0' && c <= '9') {
      digits = true;
      // The cap holds the value far below overflow at the next digit: INT64_MAX / 20 times 10 plus
      // 9 still fits. A number that long stays huge, so visit finds it outside the file.
      block = std::min<int64_t>(block * 10 + (c - '0'), INT64_MAX / 20);
    } else if (c != ' ') {
      return -1;
    }
  }
  return block;
}

// Only the first call keeps its record and block, so calls must come in record order for them to
// be the earliest.
void MemoCheck::note(Problem& p, uint32_t recno, uint32_t block) {
  if (p.count++ == 0) {
    p.first_record = recno;
    p.first_block = block;
  }
}

void MemoCheck::visit(TablePart& part, const char* record, uint32_t recno) {
  for (auto [offset, length] : memo_fields_) {
    if (all_blank(record + offset, length)) continue;  // no note, as most records
    const int64_t block = pointer(std::string_view(record + offset, length));
    if (block < 0) {
      note(part.not_number, recno, 0);
      continue;
    }
    if (block == 0) {  // "0": no note as varnpas reads it, but no writer of the format stores it
      note(part.zero, recno, 0);
      continue;
    }
    // blocks_ is one past the last block, so a pointer equal to it is already outside. This test
    // also keeps the index into starts_ in range below.
    if (static_cast<uint64_t>(block) >= blocks_) {
      note(part.outside, recno, static_cast<uint32_t>(std::min<int64_t>(block, UINT32_MAX)));
      continue;
    }
    const uint32_t b = static_cast<uint32_t>(block);
    // Block 130 is bit 2 of word 2. The atomic fetch_or gives back the word as it was before, so
    // of several records naming one block exactly one finds the bit clear and the others count as
    // shared. Relaxed order is enough, as no other data hangs on the bit.
    const uint64_t bit = uint64_t{1} << (b % 64);
    // A second record names the same note.
    if (std::atomic_ref<uint64_t>(starts_[b / 64]).fetch_or(bit, std::memory_order_relaxed) & bit)
      note(part.shared, recno, b);
  }
}

void MemoCheck::add(const TablePart& part) {
  ++parts_;
  for (auto [into, from] : {std::pair{&not_number_, &part.not_number}, {&outside_, &part.outside},
                            {&shared_, &part.shared}, {&zero_, &part.zero}}) {
    // The first part with a problem gives its first record, which is the table's earliest only
    // because parts are added in record order. The count starts at 0 here, as the next line adds
    // it.
    if (from->count > 0 && into->count == 0) *into = {0, from->first_record, from->first_block};
    into->count += from->count;
  }
}

// Which of two parts set a bit first depends on timing, so the count and the first record are
// built anew in one pass. The fresh map named plays the part of starts_, and the record met first
// keeps the block.
void MemoCheck::name_shared() {
  shared_ = {};
  std::vector<uint64_t> named(starts_.size());
  (void)for_each_record(*table_.table, table_.readable_records(), [&](const char* record, uint32_t recno) {
    for (auto [offset, length] : memo_fields_) {
      const int64_t block = pointer(std::string_view(record + offset, length));
      if (block <= 0 || static_cast<uint64_t>(block) >= blocks_) continue;
      const uint32_t b = static_cast<uint32_t>(block);
      const uint64_t bit = uint64_t{1} << (b % 64);
      if (named[b / 64] & bit) note(shared_, recno, b);
      named[b / 64] |= bit;
    }
  });
}

uint64_t MemoCheck::note_end(uint64_t start) {
  uint64_t from = start;
  for (;;) {
    // The window outlives the call: notes are asked for in ascending order, so a short note often
    // lies in bytes already read.
    if (from < window_at_ || from >= window_at_ + window_.size()) {
      window_at_ = from;
      window_.resize(kWindow);
      size_t got = 0;
      if (!file_io::read_at(fd_, window_.data(), kWindow, from, got, memo_.host)) {
        read_failed_ = true;
        got = 0;
      }
      window_.resize(got);
      // With nothing to read, the note still ends at least one byte past its start, so that it
      // takes its own block.
      if (got == 0) return std::max(start + 1, std::min(from, file_size_));
    }
    const std::string_view bytes(window_);
    const size_t pair = bytes.find("\x1A\x1A", static_cast<size_t>(from - window_at_));
    // The end includes the pair of 1A bytes itself, so a pair lying across two blocks makes the
    // note take both.
    if (pair != std::string_view::npos) return std::min(window_at_ + pair + 2, file_size_);
    const uint64_t window_end = window_at_ + window_.size();
    if (window_end >= file_size_) return file_size_;  // the end of the file ends the note
    // The pair may straddle the windows: the next starts at the last byte.
    from = window_end - 1;
    window_at_ = window_end;  // forces the read at from
    window_.clear();
  }
}

void MemoCheck::name_inside(const std::vector<uint32_t>& blocks) {
  Problem inside;
  (void)for_each_record(*table_.table, table_.readable_records(), [&](const char* record, uint32_t recno) {
    for (auto [offset, length] : memo_fields_) {
      const int64_t block = pointer(std::string_view(record + offset, length));
      if (block > 0 && std::binary_search(blocks.begin(), blocks.end(), static_cast<uint64_t>(block)))
        note(inside, recno, static_cast<uint32_t>(block));
    }
  });
  // A block in the list came from a record's pointer, and the fields are read here by the same
  // rules as in visit.
  if (inside.count == 0) return;
  if (shared_.count == 0 || inside.first_record < shared_.first_record) {
    shared_.first_record = inside.first_record;
    shared_.first_block = inside.first_block;
  }
  shared_.count += inside.count;
}

void MemoCheck::finish(Findings& findings) {
  if (fd_ < 0) return;
  // The notes in the order they lie in the file: one that begins before
  // the one before it ends shares its blocks.
  std::vector<uint32_t> inside;
  // Starts at 1 because block 0 is the header.
  uint64_t covered = 1;  // one past the last block the notes so far take
  for (size_t w = 0; w < starts_.size(); ++w) {
    // Takes the set bits from the lowest up, each round clearing the one just used. Blocks thus
    // come in ascending order, which the overlap test needs and which leaves inside sorted for the
    // binary search in name_inside.
    for (uint64_t bits = starts_[w]; bits != 0; bits &= bits - 1) {
      const uint32_t b = static_cast<uint32_t>(w * 64 + static_cast<size_t>(std::countr_zero(bits)));
      // With blocks of 512 bytes, a note from block 3 (byte 1536) that ends at byte 2600 makes
      // covered 6, so a note beginning at block 5 lies inside it, while one at block 6 does not.
      if (b < covered) inside.push_back(b);
      const uint64_t start = b * kBlock;
      const uint64_t end = note_end(start);
      covered = std::max<uint64_t>(covered, (end + kBlock - 1) / kBlock);
    }
  }
  notes_end_ = static_cast<uint32_t>(std::min<uint64_t>(covered, UINT32_MAX));
  // A single part was visited in record order, so its shared records are already the right ones.
  if (shared_.count > 0 && parts_ > 1) name_shared();
  // Without the notes' ends the overlaps and the free block cannot be judged; this one finding
  // then stands in place of all those below.
  if (read_failed_) {
    findings.add({memo_, "memo", Severity::error, "the memo file cannot be read through"});
    return;
  }
  if (!inside.empty()) name_inside(inside);

  auto records = [](uint64_t n) { return std::to_string(n) + (n == 1 ? " record's note" : " records' notes"); };
  auto verb = [](uint64_t n, const char* one, const char* many) { return std::string(n == 1 ? one : many); };
  if (zero_.count > 0) {
    findings.add({memo_, "memo", Severity::warning,
                  records(zero_.count) + " in " + table_text(table_.file.dos) +
                      verb(zero_.count, " points", " point") +
                      " at block 0, the memo file's header, where no note can be (the first: record " +
                      std::to_string(zero_.first_record) +
                      "): varnpas shows the note as empty and saves a new one at the end of the file"});
  }
  if (not_number_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(not_number_.count) + " in " + table_text(table_.file.dos) +
                      verb(not_number_.count, " points", " point") + " at no block: the pointer is no number (the first: record " +
                      std::to_string(not_number_.first_record) + ")"});
  }
  if (outside_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(outside_.count) + " in " + table_text(table_.file.dos) +
                      verb(outside_.count, " points", " point") + " past the end of the memo file (the first: record " +
                      std::to_string(outside_.first_record) + ", block " +
                      std::to_string(outside_.first_block) + " of " + std::to_string(blocks_) + ")"});
  }
  if (shared_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(shared_.count) + " in " + table_text(table_.file.dos) +
                      verb(shared_.count, " shares", " share") + " blocks with another note (the first: record " +
                      std::to_string(shared_.first_record) + ", block " +
                      std::to_string(shared_.first_block) + ")"});
  }
  // notes_end_ is one past the last block taken, so a next free block equal to it is right: with
  // 6, a header saying 6 passes and 5 is reported.
  if (next_free_ < notes_end_) {
    findings.add({memo_, "memo", Severity::error,
                  "the next free block " + std::to_string(next_free_) +
                      " lies inside the notes (they reach block " + std::to_string(notes_end_) +
                      "): the next note written would overwrite one"});
  }
}

}  // namespace varn::check
