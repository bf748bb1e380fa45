#include "check/memo_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/db/byte_order.h"
#include "platform/db/dbt_memo.h"

namespace varn::check {

namespace {

constexpr size_t kChunk = 4096;

bool read_at(int fd, char* out, size_t count, uint64_t at, size_t& got) {
  got = 0;
  while (got < count) {
    const ssize_t n = ::pread(fd, out + got, count - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

MemoCheck::MemoCheck(CheckedFile memo, const CheckedTable& table) : memo_(std::move(memo)), table_(table) {
  const auto& fields = table.shape.header.fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].spec.type == db::FieldType::memo) memo_fields_.push_back(static_cast<int>(i));
  }
}

MemoCheck::~MemoCheck() {
  if (fd_ >= 0) ::close(fd_);
}

bool MemoCheck::open(Findings& findings) {
  fd_ = ::open(memo_.host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    findings.add({memo_, "memo", Severity::error,
                  fd_ < 0 && errno == ENOENT ? "the memo file of " + table_.file.dos + " is missing"
                                             : "the memo file cannot be read"});
    return false;
  }
  file_size_ = static_cast<uint64_t>(st.st_size);
  char head[4];
  size_t got = 0;
  if (!read_at(fd_, head, 4, 0, got) || got < 4) {
    findings.add({memo_, "memo", Severity::error, "the memo file has no header"});
    return false;
  }
  next_free_ = db::get_u32(head);
  blocks_ = static_cast<uint32_t>((file_size_ + db::DbtMemo::kBlockSize - 1) / db::DbtMemo::kBlockSize);
  used_.assign(blocks_, false);
  return true;
}

uint32_t MemoCheck::note_blocks(uint32_t block) {
  const uint64_t start = static_cast<uint64_t>(block) * db::DbtMemo::kBlockSize;
  buffer_.clear();
  for (;;) {
    const size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    size_t got = 0;
    if (!read_at(fd_, buffer_.data() + old, kChunk, start + old, got)) return 0;
    buffer_.resize(old + got);
    const bool at_eof = got < kChunk;
    if (auto length = db::DbtMemo::text_length(buffer_, at_eof)) {
      // A note that runs to the end of the file takes the blocks it reaches.
      const uint64_t end = std::min<uint64_t>(start + *length + 2, file_size_);
      return static_cast<uint32_t>((end - start + db::DbtMemo::kBlockSize - 1) / db::DbtMemo::kBlockSize);
    }
    if (at_eof) return 0;
  }
}

void MemoCheck::note(Problem& p, uint32_t recno, uint32_t block) {
  if (p.count++ == 0) {
    p.first_record = recno;
    p.first_block = block;
  }
}

void MemoCheck::visit(const db::RecordView& record) {
  for (int field : memo_fields_) {
    const std::string_view raw = record.raw(field);
    uint64_t block = 0;
    bool digits = false, bad = false;
    for (char c : raw) {
      if (c == ' ' && !digits) continue;
      if (c >= '0' && c <= '9') {
        digits = true;
        block = block * 10 + static_cast<uint64_t>(c - '0');
      } else if (c != ' ') {
        bad = true;
      }
    }
    if (bad) {
      note(not_number_, record.recno(), 0);
      continue;
    }
    if (!digits || block == 0) continue;  // no note
    if (block >= blocks_) {
      note(outside_, record.recno(), static_cast<uint32_t>(std::min<uint64_t>(block, UINT32_MAX)));
      continue;
    }
    const uint32_t b = static_cast<uint32_t>(block);
    const uint32_t n = std::max<uint32_t>(1, note_blocks(b));
    bool clash = false;
    for (uint32_t i = b; i < b + n && i < blocks_; ++i) {
      clash = clash || used_[i];
      used_[i] = true;
    }
    if (clash) note(shared_, record.recno(), b);
    notes_end_ = std::max(notes_end_, b + n);
  }
}

void MemoCheck::finish(Findings& findings) {
  if (fd_ < 0) return;
  auto records = [](uint64_t n) { return std::to_string(n) + (n == 1 ? " record's note" : " records' notes"); };
  auto verb = [](uint64_t n, const char* one, const char* many) { return std::string(n == 1 ? one : many); };
  if (not_number_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(not_number_.count) + " in " + table_.file.dos +
                      verb(not_number_.count, " points", " point") + " at no block: the pointer is no number (the first: record " +
                      std::to_string(not_number_.first_record) + ")"});
  }
  if (outside_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(outside_.count) + " in " + table_.file.dos +
                      verb(outside_.count, " points", " point") + " past the end of the memo file (the first: record " +
                      std::to_string(outside_.first_record) + ", block " +
                      std::to_string(outside_.first_block) + " of " + std::to_string(blocks_) + ")"});
  }
  if (shared_.count > 0) {
    findings.add({memo_, "memo", Severity::error,
                  records(shared_.count) + " in " + table_.file.dos +
                      verb(shared_.count, " shares", " share") + " blocks with another note (the first: record " +
                      std::to_string(shared_.first_record) + ", block " +
                      std::to_string(shared_.first_block) + ")"});
  }
  if (next_free_ < notes_end_) {
    findings.add({memo_, "memo", Severity::error,
                  "the next free block " + std::to_string(next_free_) +
                      " lies inside the notes (they reach block " + std::to_string(notes_end_) +
                      "): the next note written would overwrite one"});
  }
}

}  // namespace varn::check
