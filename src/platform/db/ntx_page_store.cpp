// The index lock protocol (docs/formats.md, "Locks"; the layout in
// lock_layout.cpp):
//
//   lock      file  offset          length
//   index     NTX   1,000,000,000   1       exclusive (shared on a read-only open)
//
// Every search or skip takes the index lock for the walk of one path, and
// every change for the whole change: lock, read the 12 changing header bytes
// afresh (signature, update counter, root, free chain), drop the held pages
// when any of them moved, walk, or write the change in the order below,
// unlock. No other lock is taken while it is held, and it is never held
// between calls, so waiting for it cannot deadlock: its holder always
// finishes a bounded walk or change.
//
// It is an open-file-description lock: two NtxIndex objects on one file in
// one process exclude each other, and closing one does not release another's.
//
// The write order, so that a writer killed at any moment leaves a sound
// index. A killed process never leaves one pwrite half done when it lies
// within one 4096-byte page of the system's cache (the system looks for a
// fatal signal only between those pages): a 1024-byte page at a multiple of
// 1024 does, and so do the header's 10 changing bytes, written at once. The
// file is thus only ever cut between two writes. A change is written in up
// to five steps:
//
//   1. the header: the counter moved on, and the free head past the pages
//      this change took off the free chain (taking them only read them);
//   2. the new pages, each on a page taken off the chain or past the end of
//      the file, where no path leads yet;
//   3. the switch, one write: the highest changed page of the path, written
//      where it stands and now leading to the new pages; or, when the root
//      itself splits or gives way to its only child, the header's root;
//   4. the pages the new tree no longer reaches, each made a free page
//      leading to the next, the last to the free head;
//   5. the header's free head: the first of them.
//
// A change within one page (an insertion or removal that neither splits nor
// merges) is steps 1 and 3. Cut before 3, the file holds the old tree; from
// 3 on, the new one. Pages taken in 1 and not yet reached, and pages left in
// 3 and not yet freed in 5, are in neither the tree nor the free chain: a
// cut-off change loses them to the index for good (a verifier allows them
// as orphans), but no page is ever both free and in use. Nothing below the
// switch page is written in place (NtxIndex plans its changes so): a split
// writes both halves as new pages, and a merge, borrow or interior removal
// moves every changed page below the switch, and the path pages between
// them, to new pages. The counter moves first so that a station holding
// pages from before a cut-off change drops them, as the change may have
// written any of them.
#include "platform/db/ntx_page_store.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/db/byte_order.h"
#include "platform/db/lock_layout.h"
#include "platform/files/file_io.h"

namespace varn::db {

namespace {

constexpr size_t kCachePages = 1024;
// No path is longer than this: a non-root page keeps at least one item and
// so at least two children, and offsets are 32 bits.
constexpr int kMaxDepth = 40;

Status read_exact(int fd, void* buffer, size_t size, off_t at, const std::string& name,
                  bool& short_read) {
  size_t got = 0;
  Status s = file_io::read_at(fd, buffer, size, static_cast<uint64_t>(at), got, name);
  short_read = s && got < size;
  return s;
}

Status write_exact(int fd, const void* buffer, size_t size, off_t at, const std::string& name) {
  return file_io::write_at(fd, std::string_view(static_cast<const char*>(buffer), size),
                           static_cast<uint64_t>(at), name);
}

}  // namespace

NtxPageStore::~NtxPageStore() = default;

Result<std::unique_ptr<NtxPageStore>> NtxPageStore::open(const std::filesystem::path& file) {
  std::unique_ptr<NtxPageStore> store(new NtxPageStore());
  store->name_ = file.string();
  auto opened = file_io::open(file, O_RDWR | O_NOFOLLOW);  // a link: ELOOP, never followed
  store->writable_ = opened.is_ok();
  const int refused = opened ? 0 : opened.status().os_error();
  if (refused == EACCES || refused == EROFS || refused == EPERM) opened = file_io::open(file, O_RDONLY);
  if (!opened) {
    if (opened.status().is_not_found()) return Status::not_found(store->name_);
    return Status::io_error(store->name_, opened.status().os_error(), "cannot open the index",
                            Status::Operation::open);
  }
  store->fd_ = std::move(*opened);
  PageBytes bytes{};
  bool short_read = false;
  Status s = read_exact(store->fd_.get(), bytes.data(), bytes.size(), 0, store->name_, short_read);
  if (!s) return s;
  if (short_read) return store->corrupt("truncated index header");
  auto header = NtxHeader::decode(bytes);
  if (!header) return store->corrupt(header.status().message());
  store->header_ = *header;
  store->geometry_ = NtxGeometry::of(*header);
  s = store->lock();
  if (!s) return s;
  store->unlock();
  return store;
}

// --- the lock ---------------------------------------------------------------

Status NtxPageStore::lock() {
  Status s = wait_lock(fd_.get(), kIndexLock, 1, writable_ ? LockMode::exclusive : LockMode::shared,
                       name_.c_str());
  if (!s) return Status::io_error(name_, s.os_error(), "index lock failed", s.operation());
  locked_ = true;
  s = refresh();
  if (!s) unlock();
  return s;
}

void NtxPageStore::unlock() {
  if (!locked_) return;
  release_lock(fd_.get(), kIndexLock, 1);
  locked_ = false;
}

// Reads the changing header fields and the file size; drops held pages when
// another station changed the index since this one last looked.
Status NtxPageStore::refresh() {
  std::array<uint8_t, kNtxHeaderHeadSize> bytes{};
  bool short_read = false;
  Status s = read_exact(fd_.get(), bytes.data(), bytes.size(), 0, name_, short_read);
  if (!s) return s;
  if (short_read) return corrupt("truncated index header");
  NtxHeaderHead now = NtxHeaderHead::decode(bytes);
  if (!head_seen_ || now.counter != head_.counter || now.root != head_.root ||
      now.free != head_.free || now.signature != head_.signature) {
    // Another station changed the index (or this is the first look): its
    // pages and its size are no longer known. A page read past a shorter
    // file still shows as a short read.
    drop_pages();
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return Status::io_error(name_, errno, "index stat failed");
    file_size_ = static_cast<uint64_t>(st.st_size);
  }
  head_ = now;
  head_seen_ = true;
  if (head_.signature != header_.signature) {
    return corrupt("index signature changed to " + std::to_string(head_.signature));
  }
  if (!valid_page_offset(head_.root)) {
    return corrupt("root page offset " + std::to_string(head_.root) + " outside the file");
  }
  if (head_.free != 0 && !valid_page_offset(head_.free)) {
    return corrupt("free page offset " + std::to_string(head_.free) + " outside the file");
  }
  return Status::ok();
}

void NtxPageStore::drop_pages() {
  cache_.clear();
  lru_.clear();
  head_seen_ = false;
}

bool NtxPageStore::valid_page_offset(uint64_t off) const {
  return off >= kNtxPageSize && off % kNtxPageSize == 0 && off + kNtxPageSize <= file_size_;
}

int NtxPageStore::depth_limit() const {
  return static_cast<int>(std::min<uint64_t>(kMaxDepth, file_size_ / kNtxPageSize));
}

// --- pages ------------------------------------------------------------------

void NtxPageStore::hold(uint32_t off, const PageBytes& bytes) {
  lru_.emplace_front(off, bytes);
  cache_[off] = lru_.begin();
  if (lru_.size() > kCachePages) {
    cache_.erase(lru_.back().first);
    lru_.pop_back();
  }
}

Result<NtxPageView> NtxPageStore::page(uint32_t off) {
  if (!valid_page_offset(off)) {
    return corrupt("page offset " + std::to_string(off) + " outside the file");
  }
  auto it = cache_.find(off);
  if (it != cache_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return NtxPageView::trusted(it->second->second, geometry_);  // checked when loaded
  }
  PageBytes bytes;
  bool short_read = false;
  Status s = read_exact(fd_.get(), bytes.data(), bytes.size(), off, name_, short_read);
  if (!s) return s;
  if (short_read) return corrupt("page offset " + std::to_string(off) + " outside the file");
  auto view = NtxPageView::decode(bytes, geometry_);
  if (!view) return corrupt(view.status().message() + " at page " + std::to_string(off));
  hold(off, bytes);
  return NtxPageView::trusted(lru_.front().second, geometry_);
}

Result<NtxNode> NtxPageStore::node(uint32_t off) {
  auto view = page(off);
  if (!view) return view.status();
  return NtxNode::from(*view, geometry_.key_size);
}

// Writes the page and holds it. Pre: n.count() <= M (commit() checks).
Status NtxPageStore::write_node(uint32_t off, const NtxNode& n) {
  PageBytes bytes;
  n.encode(bytes, geometry_);
  Status s = write_exact(fd_.get(), bytes.data(), bytes.size(), off, name_);
  if (!s) return s;
  file_size_ = std::max<uint64_t>(file_size_, uint64_t{off} + kNtxPageSize);
  auto it = cache_.find(off);
  if (it != cache_.end()) {
    it->second->second = bytes;
  } else {
    hold(off, bytes);
  }
  return Status::ok();
}

Result<uint32_t> NtxPageStore::allocate() {
  if (head_.free != 0) {
    const uint32_t off = head_.free;
    PageBytes bytes{};
    bool short_read = false;
    Status s = read_exact(fd_.get(), bytes.data(), bytes.size(), off, name_, short_read);
    if (!s) return s;
    if (short_read) return corrupt("free page " + std::to_string(off) + " outside the file");
    const uint32_t next = ntx_next_free(bytes);
    // A chain that comes back on itself would hand one page out twice.
    if (next == off || (next != 0 && !valid_page_offset(next)) ||
        std::find(taken_.begin(), taken_.end(), next) != taken_.end()) {
      return corrupt("free chain broken at page " + std::to_string(off));
    }
    taken_.push_back(off);
    head_.free = next;
    return off;
  }
  const uint64_t end = (file_size_ + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
  if (end + kNtxPageSize > UINT32_MAX) return Status::invalid("index file full");
  file_size_ = end + kNtxPageSize;
  return static_cast<uint32_t>(end);
}

// The header's changing fields after the signature, in one write.
Status NtxPageStore::write_head() {
  char bytes[kNtxHeaderHeadSize - 2];
  put_u16(bytes, head_.counter);
  put_u32(bytes + 2, head_.root);
  put_u32(bytes + 6, head_.free);
  return write_exact(fd_.get(), bytes, sizeof bytes, 2, name_);
}

// A page leaving the tree becomes a free page leading to next.
Status NtxPageStore::write_free(uint32_t off, uint32_t next) {
  PageBytes bytes;
  ntx_encode_free(bytes, next);
  Status s = write_exact(fd_.get(), bytes.data(), bytes.size(), off, name_);
  auto it = cache_.find(off);
  if (it != cache_.end()) {
    lru_.erase(it->second);
    cache_.erase(it);
  }
  return s;
}

Status NtxPageStore::commit(NtxChange& c) {
  // Only pages that break the half-page rule merge past M items; refuse
  // before anything is written.
  const auto over = [this](const NtxNode& n) { return n.count() > geometry_.max_items; };
  if ((c.switch_page != 0 && over(c.switch_node)) ||
      std::any_of(c.fresh.begin(), c.fresh.end(), [&](const auto& f) { return over(f.second); })) {
    return corrupt("page over its item count");
  }
  ++head_.counter;
  Status s = write_head();  // 1
  if (!s) return s;
  // In offset order, so that a cut leaves no hole past the old end.
  std::sort(c.fresh.begin(), c.fresh.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [off, n] : c.fresh) {  // 2
    s = write_node(off, n);
    if (!s) return s;
  }
  if (c.switch_page != 0) {  // 3
    s = write_node(c.switch_page, c.switch_node);
  } else {
    head_.root = c.root;
    s = write_head();
  }
  if (!s || c.released.empty()) return s;
  for (size_t i = 0; i < c.released.size(); ++i) {  // 4
    s = write_free(c.released[i], i + 1 < c.released.size() ? c.released[i + 1] : head_.free);
    if (!s) return s;
  }
  head_.free = c.released.front();
  return write_head();  // 5
}

Status NtxPageStore::sync() {
  Status s = file_io::sync(fd_.get(), name_);
  if (!s) return Status::io_error(name_, s.os_error(), "index sync failed", Status::Operation::sync);
  return s;
}

}  // namespace varn::db
