#include "platform/db/ntx_tree_writer.h"


#include <cerrno>
#include <cstring>

#include "platform/db/byte_order.h"
#include "platform/files/file_io.h"

namespace varn::db {

namespace {
constexpr size_t kOutPages = 256;
}

NtxTreeWriter::NtxTreeWriter(int fd, std::string name, const NtxGeometry& g, uint64_t total)
    : fd_(fd), name_(std::move(name)), geometry_(g) {
  // Level j holds n_j entries of the levels from j up. A page and the entry
  // that follows it take M + 1 entries, the last page none after it, so
  // P_j = ceil((n_j + 1) / (M + 1)) pages hold n_j - (P_j - 1) items and the
  // P_j - 1 separators go up a level. Spread evenly, every page of a level
  // with two pages or more gets at least M / 2 items.
  const uint64_t m1 = static_cast<uint64_t>(g.max_items) + 1;
  uint64_t n = total;
  for (;;) {
    Level level;
    level.pages = (n + 1 + m1 - 1) / m1;
    level.items = n - (level.pages - 1);
    level.page.resize(kNtxPageSize);
    levels_.push_back(std::move(level));
    reset(levels_.back());
    if (levels_.back().pages == 1) break;
    n = levels_.back().pages - 1;
  }
  out_.reserve(kOutPages * kNtxPageSize);
}

void NtxTreeWriter::reset(Level& level) {
  std::memset(level.page.data(), 0, kNtxPageSize);
  const int base = geometry_.slot_base();
  for (int i = 0; i <= geometry_.max_items; ++i) {
    put_u16(reinterpret_cast<char*>(level.page.data() + 2 + 2 * i),
            static_cast<uint16_t>(base + i * geometry_.item_size()));
  }
  level.count = 0;
}

void NtxTreeWriter::put_item(Level& level, uint32_t child, uint32_t recno, const char* key) {
  char* item = reinterpret_cast<char*>(level.page.data() + geometry_.slot_base() +
                                       level.count * geometry_.item_size());
  put_u32(item, child);
  put_u32(item + 4, recno);
  if (key) std::memcpy(item + 8, key, static_cast<size_t>(geometry_.key_size));
}

Status NtxTreeWriter::add(const char* key, uint32_t recno) {
  if (done_) return Status::invalid("index build: more entries than planned");
  Level& level = levels_[target_];
  put_item(level, target_ == 0 ? 0 : pending_child_, recno, key);
  ++level.count;
  if (target_ != 0) {
    // A separator: the entries after it start the next leaf.
    target_ = 0;
    return Status::ok();
  }
  if (level.count == level.planned()) return complete(0);
  return Status::ok();
}

// The page being filled on this level has all its items and its last child:
// write it, and hand it to the level above as the child of the next
// separator, or as that level's last child when its page is full too.
Status NtxTreeWriter::complete(size_t index) {
  Level& level = levels_[index];
  put_u16(reinterpret_cast<char*>(level.page.data()), static_cast<uint16_t>(level.count));
  const uint32_t offset = static_cast<uint32_t>(next_offset_);
  next_offset_ += kNtxPageSize;
  out_.insert(out_.end(), level.page.begin(), level.page.end());
  if (out_.size() >= kOutPages * kNtxPageSize) {
    Status s = flush();
    if (!s) return s;
  }
  ++level.page_index;
  reset(level);
  if (index + 1 == levels_.size()) {
    root_ = offset;
    done_ = true;
    return Status::ok();
  }
  Level& up = levels_[index + 1];
  if (up.count < up.planned()) {
    pending_child_ = offset;
    target_ = index + 1;
    return Status::ok();
  }
  put_item(up, offset, 0, nullptr);  // the extra item: only its child counts
  return complete(index + 1);
}

Status NtxTreeWriter::flush() {
  Status s = file_io::write_at(
      fd_, std::string_view(reinterpret_cast<const char*>(out_.data()), out_.size()), out_offset_, name_);
  if (!s) return s;
  out_offset_ += out_.size();
  out_.clear();
  return Status::ok();
}

Result<uint32_t> NtxTreeWriter::finish() {
  // An empty index is one empty leaf, which complete() writes as the root.
  if (!done_ && levels_.size() == 1 && levels_[0].items == 0) {
    Status s = complete(0);
    if (!s) return s;
  }
  if (!done_) return Status::invalid("index build: fewer entries than planned");
  Status s = flush();
  if (!s) return s;
  if (next_offset_ > UINT32_MAX) return Status::invalid("index too large");
  return root_;
}

}  // namespace varn::db
