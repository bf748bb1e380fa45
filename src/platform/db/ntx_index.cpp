// The index lock protocol (docs/formats.md, "Locks"):
//
//   lock      file  offset          length
//   index     NTX   1,000,000,000   1       exclusive (shared on a read-only open)
//
// Every search or skip takes the index lock for the walk of one path, and
// every change for the whole change: lock, read the 12 changing header bytes
// afresh (signature, update counter, root, free chain), drop the held pages
// when any of them moved, walk, or write the change in the order below,
// unlock. No other lock is taken while it is held, and it is never held
// between calls, so waiting for it (F_OFD_SETLKW) cannot deadlock: its
// holder always finishes a bounded walk or change.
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
// switch page is written in place: a split writes both halves as new pages,
// and a merge, borrow or interior removal moves every changed page below the
// switch, and the path pages between them, to new pages. The counter moves
// first so that a station holding pages from before a cut-off change drops
// them, as the change may have written any of them.
#include "platform/db/ntx_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <unordered_map>
#include <vector>

#include "platform/db/byte_order.h"
#include "platform/db/ntx_header.h"
#include "platform/db/ntx_key_sorter.h"
#include "platform/db/ntx_page.h"
#include "platform/db/ntx_tree_writer.h"
#include "platform/files/file_io.h"
#include "platform/files/temp_file.h"

namespace varn::db {

namespace {

constexpr off_t kIndexLockOffset = 1'000'000'000;
constexpr size_t kCachePages = 1024;
// No path is longer than this: a non-root page keeps at least one item and
// so at least two children, and offsets are 32 bits.
constexpr int kMaxDepth = 40;

using PageBytes = std::array<uint8_t, kNtxPageSize>;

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

// (key, recno) order: key bytes as unsigned, then record number.
int compare_entry(std::string_view a_key, uint32_t a_recno, std::string_view b_key,
                  uint32_t b_recno) {
  int c = std::memcmp(a_key.data(), b_key.data(), std::min(a_key.size(), b_key.size()));
  if (c != 0) return c;
  if (a_recno != b_recno) return a_recno < b_recno ? -1 : 1;
  return 0;
}

}  // namespace

struct NtxIndex::Impl {
  std::string name;
  int fd = -1;
  bool writable = false;
  NtxHeader header;  // the fixed fields, as read at open
  NtxGeometry geometry;

  // Read afresh under the lock.
  NtxHeaderHead head;
  bool head_seen = false;
  uint64_t file_size = 0;
  bool locked = false;

  // Pages held between calls; valid while the header head does not move.
  std::list<std::pair<uint32_t, PageBytes>> lru;
  std::unordered_map<uint32_t, std::list<std::pair<uint32_t, PageBytes>>::iterator> cache;

  std::string best_key;  // scratch for walks
  std::vector<uint32_t> taken;  // pages the change being made took off the free chain

  ~Impl() {
    if (fd >= 0) ::close(fd);
  }

  Status corrupt(const std::string& what) const { return Status::corruption(what, name); }

  // --- the lock -------------------------------------------------------------

  Status lock() {
    struct flock fl {};
    fl.l_type = writable ? F_WRLCK : F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kIndexLockOffset;
    fl.l_len = 1;
    while (::fcntl(fd, F_OFD_SETLKW, &fl) == -1) {
      if (errno == EINTR) continue;
      return Status::io_error(name, errno, "index lock failed");
    }
    locked = true;
    Status s = refresh();
    if (!s) unlock();
    return s;
  }

  void unlock() {
    if (!locked) return;
    struct flock fl {};
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kIndexLockOffset;
    fl.l_len = 1;
    ::fcntl(fd, F_OFD_SETLK, &fl);
    locked = false;
  }

  // Reads the changing header fields and the file size; drops held pages
  // when another station changed the index since this one last looked.
  Status refresh() {
    std::array<uint8_t, kNtxHeaderHeadSize> bytes{};
    bool short_read = false;
    Status s = read_exact(fd, bytes.data(), bytes.size(), 0, name, short_read);
    if (!s) return s;
    if (short_read) return corrupt("truncated index header");
    NtxHeaderHead now = NtxHeaderHead::decode(bytes);
    if (!head_seen || now.counter != head.counter || now.root != head.root ||
        now.free != head.free || now.signature != head.signature) {
      // Another station changed the index (or this is the first look): its
      // pages and its size are no longer known. A page read past a shorter
      // file still shows as a short read.
      drop_pages();
      struct stat st {};
      if (::fstat(fd, &st) != 0) return Status::io_error(name, errno, "index stat failed");
      file_size = static_cast<uint64_t>(st.st_size);
    }
    head = now;
    head_seen = true;
    if (head.signature != header.signature) {
      return corrupt("index signature changed to " + std::to_string(head.signature));
    }
    if (!valid_page_offset(head.root)) {
      return corrupt("root page offset " + std::to_string(head.root) + " outside the file");
    }
    if (head.free != 0 && !valid_page_offset(head.free)) {
      return corrupt("free page offset " + std::to_string(head.free) + " outside the file");
    }
    return Status::ok();
  }

  // Forgets the held pages, and the header and size with them, so that the
  // next lock reads everything afresh.
  void drop_pages() {
    cache.clear();
    lru.clear();
    head_seen = false;
  }

  bool valid_page_offset(uint64_t off) const {
    return off >= kNtxPageSize && off % kNtxPageSize == 0 && off + kNtxPageSize <= file_size;
  }

  int depth_limit() const {
    return static_cast<int>(std::min<uint64_t>(kMaxDepth, file_size / kNtxPageSize));
  }

  // --- pages ----------------------------------------------------------------

  // The node page at off, checked. The view stays valid until the next page
  // is loaded past the cache's size.
  Result<NtxPageView> page(uint32_t off) {
    if (!valid_page_offset(off)) {
      return corrupt("page offset " + std::to_string(off) + " outside the file");
    }
    auto it = cache.find(off);
    if (it != cache.end()) {
      lru.splice(lru.begin(), lru, it->second);
      return NtxPageView::trusted(it->second->second, geometry);  // checked when loaded
    }
    PageBytes bytes;
    bool short_read = false;
    Status s = read_exact(fd, bytes.data(), bytes.size(), off, name, short_read);
    if (!s) return s;
    if (short_read) return corrupt("page offset " + std::to_string(off) + " outside the file");
    auto view = NtxPageView::decode(bytes, geometry);
    if (!view) return corrupt(view.status().message() + " at page " + std::to_string(off));
    lru.emplace_front(off, bytes);
    cache[off] = lru.begin();
    if (lru.size() > kCachePages) {
      cache.erase(lru.back().first);
      lru.pop_back();
    }
    return NtxPageView::trusted(lru.front().second, geometry);
  }

  Result<NtxNode> node(uint32_t off) {
    auto view = page(off);
    if (!view) return view.status();
    return NtxNode::from(*view, geometry.key_size);
  }

  // Writes the page and holds it. Pre: n.count() <= M (commit() checks).
  Status write_node(uint32_t off, const NtxNode& n) {
    PageBytes bytes;
    n.encode(bytes, geometry);
    Status s = write_exact(fd, bytes.data(), bytes.size(), off, name);
    if (!s) return s;
    file_size = std::max<uint64_t>(file_size, uint64_t{off} + kNtxPageSize);
    auto it = cache.find(off);
    if (it != cache.end()) {
      it->second->second = bytes;
    } else {
      lru.emplace_front(off, bytes);
      cache[off] = lru.begin();
      if (lru.size() > kCachePages) {
        cache.erase(lru.back().first);
        lru.pop_back();
      }
    }
    return Status::ok();
  }

  // A page for a change's new items: the head of the free chain, else the
  // end of the file. Nothing is written: commit() detaches the pages taken
  // from the chain before it writes into them.
  Result<uint32_t> allocate() {
    if (head.free != 0) {
      const uint32_t off = head.free;
      std::array<uint8_t, kNtxPageSize> bytes{};
      bool short_read = false;
      Status s = read_exact(fd, bytes.data(), bytes.size(), off, name, short_read);
      if (!s) return s;
      if (short_read) return corrupt("free page " + std::to_string(off) + " outside the file");
      const uint32_t next = ntx_next_free(bytes);
      // A chain that comes back on itself would hand one page out twice.
      if (next == off || (next != 0 && !valid_page_offset(next)) ||
          std::find(taken.begin(), taken.end(), next) != taken.end()) {
        return corrupt("free chain broken at page " + std::to_string(off));
      }
      taken.push_back(off);
      head.free = next;
      return off;
    }
    const uint64_t end = (file_size + kNtxPageSize - 1) / kNtxPageSize * kNtxPageSize;
    if (end + kNtxPageSize > UINT32_MAX) return Status::invalid("index file full");
    file_size = end + kNtxPageSize;
    return static_cast<uint32_t>(end);
  }

  // The header's changing fields after the signature, in one write.
  Status write_head() {
    char bytes[kNtxHeaderHeadSize - 2];
    put_u16(bytes, head.counter);
    put_u32(bytes + 2, head.root);
    put_u32(bytes + 6, head.free);
    return write_exact(fd, bytes, sizeof bytes, 2, name);
  }

  // A page leaving the tree becomes a free page leading to next.
  Status write_free(uint32_t off, uint32_t next) {
    PageBytes bytes;
    ntx_encode_free(bytes, next);
    Status s = write_exact(fd, bytes.data(), bytes.size(), off, name);
    auto it = cache.find(off);
    if (it != cache.end()) {
      lru.erase(it->second);
      cache.erase(it);
    }
    return s;
  }

  // What one change writes; see the write order at the top of this file.
  struct Change {
    std::vector<std::pair<uint32_t, NtxNode>> fresh;  // new pages, by their offsets
    uint32_t switch_page = 0;                         // 0: the header's root switches
    NtxNode switch_node;
    uint32_t root = 0;               // the new root when switch_page is 0
    std::vector<uint32_t> released;  // pages the new tree no longer reaches
  };

  // Writes the change in order. On failure the file holds the old tree or
  // the new one, and the caller drops its pages and header.
  Status commit(Change& c) {
    // Only pages that break the half-page rule merge past M items; refuse
    // before anything is written.
    const auto over = [this](const NtxNode& n) { return n.count() > geometry.max_items; };
    if ((c.switch_page != 0 && over(c.switch_node)) ||
        std::any_of(c.fresh.begin(), c.fresh.end(), [&](const auto& f) { return over(f.second); })) {
      return corrupt("page over its item count");
    }
    ++head.counter;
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
      head.root = c.root;
      s = write_head();
    }
    if (!s || c.released.empty()) return s;
    for (size_t i = 0; i < c.released.size(); ++i) {  // 4
      s = write_free(c.released[i], i + 1 < c.released.size() ? c.released[i + 1] : head.free);
      if (!s) return s;
    }
    head.free = c.released.front();
    return write_head();  // 5
  }

  // --- walks ----------------------------------------------------------------

  enum class Mode {
    lower_prefix,  // first entry whose key prefix >= key
    after,         // first entry > (key, recno)
    before,        // last entry < (key, recno)
    last,          // the last entry
  };

  // The number of items on the page that come before the target, and where
  // the walk goes: child(j), with item j (after, lower_prefix) or item j - 1
  // (before, last) as the best answer so far.
  static int position(const NtxPageView& v, Mode mode, std::string_view key, uint32_t recno) {
    int lo = 0, hi = v.count();
    if (mode == Mode::last) return hi;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      bool goes_before;
      switch (mode) {
        case Mode::lower_prefix:
          goes_before = !key.empty() && std::memcmp(v.key(mid).data(), key.data(), key.size()) < 0;
          break;
        case Mode::after: goes_before = compare_entry(v.key(mid), v.recno(mid), key, recno) <= 0; break;
        default: goes_before = compare_entry(v.key(mid), v.recno(mid), key, recno) < 0; break;
      }
      if (goes_before) lo = mid + 1; else hi = mid;
    }
    return lo;
  }

  // One root-to-leaf walk; checks along the way that each page's keys lie
  // between the keys of its parent's items on either side of it.
  Result<std::optional<IndexEntry>> walk(Mode mode, std::string_view key, uint32_t recno) {
    uint32_t off = head.root;
    bool found = false;
    uint32_t best_recno = 0;
    std::string low, high;
    bool has_low = false, has_high = false;
    const int limit = depth_limit();
    for (int depth = 0;; ++depth) {
      if (depth >= limit) return corrupt("index path longer than the file (a page cycle)");
      auto got = page(off);
      if (!got) return got.status();
      const NtxPageView& v = *got;
      const int n = v.count();
      if (n > 0 && ((has_low && v.key(0) < std::string_view(low)) ||
                    (has_high && v.key(n - 1) > std::string_view(high)))) {
        return corrupt("keys out of order along a path at page " + std::to_string(off));
      }
      const int j = position(v, mode, key, recno);
      const bool before = mode == Mode::before || mode == Mode::last;
      const int answer = before ? j - 1 : j;
      if (answer >= 0 && answer < n) {
        best_key.assign(v.key(answer));
        best_recno = v.recno(answer);
        found = true;
      }
      if (v.leaf()) break;
      if (j > 0) {
        low.assign(v.key(j - 1));
        has_low = true;
      }
      if (j < n) {
        high.assign(v.key(j));
        has_high = true;
      }
      off = v.child(j);
    }
    if (!found) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(IndexEntry{best_key, best_recno});
  }

  Result<std::optional<IndexEntry>> locked_walk(Mode mode, std::string_view key, uint32_t recno) {
    Status s = lock();
    if (!s) return s;
    auto r = walk(mode, key, recno);
    unlock();
    return r;
  }

  std::string full_key(std::string_view key) const {
    std::string k(key.substr(0, static_cast<size_t>(geometry.key_size)));
    k.resize(static_cast<size_t>(geometry.key_size), ' ');
    return k;
  }

  Status check_updatable() const {
    if (!header.updatable()) {
      return Status::invalid("index of signature " + std::to_string(header.signature) +
                             " cannot be updated");
    }
    if (!writable) return Status::io_error(name, EACCES, "index open for reading only");
    return Status::ok();
  }

  // --- changes --------------------------------------------------------------

  struct Step {
    uint32_t off;
    NtxNode node;
    int j;  // the child the path goes on to
    bool dirty = false;
  };

  // The path from the root down to a leaf, towards (key, recno) in the given
  // mode (after or before); it stops early at an item equal to (key, recno):
  // equal_level is then that level (the item is j - 1 after, j before), else -1.
  Status descend(Mode mode, std::string_view key, uint32_t recno, std::vector<Step>& path,
                 int& equal_level) {
    path.clear();
    equal_level = -1;
    uint32_t off = head.root;
    const int limit = depth_limit();
    std::string low, high;
    bool has_low = false, has_high = false;
    for (int depth = 0;; ++depth) {
      if (depth >= limit) return corrupt("index path longer than the file (a page cycle)");
      auto got = page(off);
      if (!got) return got.status();
      const NtxPageView& v = *got;
      const int n = v.count();
      if (n > 0 && ((has_low && v.key(0) < std::string_view(low)) ||
                    (has_high && v.key(n - 1) > std::string_view(high)))) {
        return corrupt("keys out of order along a path at page " + std::to_string(off));
      }
      const int j = position(v, mode, key, recno);
      Step step{off, NtxNode::from(v, geometry.key_size), j};
      const bool leaf = v.leaf();
      uint32_t child = leaf ? 0 : v.child(j);
      if (mode == Mode::before && j < n && compare_entry(v.key(j), v.recno(j), key, recno) == 0) {
        equal_level = static_cast<int>(path.size());
      }
      if (mode == Mode::after && j > 0 &&
          compare_entry(v.key(j - 1), v.recno(j - 1), key, recno) == 0) {
        equal_level = static_cast<int>(path.size());
      }
      if (!leaf) {
        if (j > 0) {
          low.assign(v.key(j - 1));
          has_low = true;
        }
        if (j < n) {
          high.assign(v.key(j));
          has_high = true;
        }
      }
      path.push_back(std::move(step));
      if (leaf || equal_level >= 0) return Status::ok();
      off = child;
    }
  }

  Status insert(const IndexEntry& entry) {
    Status s = check_updatable();
    if (!s) return s;
    const std::string key = full_key(entry.key);
    s = lock();
    if (!s) return s;
    taken.clear();
    s = insert_locked(key, entry.recno);
    // A change that failed part way may have moved the header in memory
    // (pages taken) or on disk: read everything afresh next time.
    if (!s) drop_pages();
    unlock();
    return s;
  }

  Status insert_locked(const std::string& key, uint32_t recno) {
    if (header.unique) {
      // Only the first record of a key stands in a unique index.
      auto r = walk(Mode::lower_prefix, key, 0);
      if (!r) return r.status();
      if (*r && (*r)->key == key) return Status::ok();
    }
    std::vector<Step> path;
    int equal_level = -1;
    Status s = descend(Mode::after, key, recno, path, equal_level);
    if (!s) return s;
    if (equal_level >= 0) return Status::ok();  // already there
    Step& leaf = path.back();
    leaf.node.insert(leaf.j, 0, recno, key);
    const int m = geometry.max_items;
    Change change;
    int level = static_cast<int>(path.size()) - 1;
    for (; level >= 0 && path[level].node.count() > m; --level) {
      // Split: the first M / 2 items go to one new page, the rest to
      // another, and the middle item goes up between them; the page split
      // leaves the tree.
      Step& step = path[level];
      const NtxNode& n = step.node;
      const int h = m / 2;
      NtxNode left;
      left.key_size = geometry.key_size;
      left.children.assign(n.children.begin(), n.children.begin() + h + 1);
      left.recnos.assign(n.recnos.begin(), n.recnos.begin() + h);
      left.keys = n.keys.substr(0, static_cast<size_t>(h) * geometry.key_size);
      const uint32_t mid_recno = n.recnos[h];
      const std::string mid_key(n.key(h));
      NtxNode right;
      right.key_size = geometry.key_size;
      right.children.assign(n.children.begin() + h + 1, n.children.end());
      right.recnos.assign(n.recnos.begin() + h + 1, n.recnos.end());
      right.keys = n.keys.substr(static_cast<size_t>(h + 1) * geometry.key_size);
      auto left_off = allocate();
      if (!left_off) return left_off.status();
      auto right_off = allocate();
      if (!right_off) return right_off.status();
      change.fresh.emplace_back(*left_off, std::move(left));
      change.fresh.emplace_back(*right_off, std::move(right));
      change.released.push_back(step.off);
      if (level == 0) {
        NtxNode root;
        root.key_size = geometry.key_size;
        root.children = {*left_off, *right_off};
        root.recnos = {mid_recno};
        root.keys = mid_key;
        auto root_off = allocate();
        if (!root_off) return root_off.status();
        change.fresh.emplace_back(*root_off, std::move(root));
        change.root = *root_off;
      } else {
        Step& parent = path[level - 1];
        parent.node.children[parent.j] = *right_off;
        parent.node.insert(parent.j, *left_off, mid_recno, mid_key);
      }
    }
    if (level >= 0) {
      change.switch_page = path[level].off;
      change.switch_node = std::move(path[level].node);
    }
    return commit(change);
  }

  Status remove(const IndexEntry& entry) {
    Status s = check_updatable();
    if (!s) return s;
    const std::string key = full_key(entry.key);
    s = lock();
    if (!s) return s;
    taken.clear();
    s = remove_locked(key, entry.recno);
    if (!s && !s.is_not_found()) drop_pages();  // as after a failed insertion
    unlock();
    return s;
  }

  Status remove_locked(const std::string& key, uint32_t recno) {
    std::vector<Step> path;
    int equal_level = -1;
    Status s = descend(Mode::before, key, recno, path, equal_level);
    if (!s) return s;
    if (equal_level < 0) return Status::not_found(name, 0);
    Step& holder = path[equal_level];
    if (holder.node.leaf()) {
      holder.node.erase(holder.j);
      holder.dirty = true;
    } else {
      // An interior entry gives way to its predecessor, the last entry of the
      // subtree below it, which leaves its leaf instead.
      uint32_t off = holder.node.children[holder.j];
      const int limit = depth_limit();
      for (int depth = static_cast<int>(path.size());; ++depth) {
        if (depth >= limit) return corrupt("index path longer than the file (a page cycle)");
        auto n = node(off);
        if (!n) return n.status();
        const int c = n->count();
        const bool leaf = n->leaf();
        path.push_back(Step{off, std::move(*n), c});
        if (leaf) break;
        off = path.back().node.children[c];
      }
      Step& leaf = path.back();
      if (leaf.node.count() == 0) return corrupt("empty leaf at page " + std::to_string(leaf.off));
      const int last = leaf.node.count() - 1;
      Step& h = path[equal_level];
      h.node.set_entry(h.j, leaf.node.recnos[last], leaf.node.key(last));
      h.dirty = true;
      leaf.node.erase(last);
      leaf.dirty = true;
    }
    Change change;
    s = rebalance(path, change);
    if (!s) return s;
    return commit(change);
  }

  // Brings every page of the path back to at least half full, from the leaf
  // up: borrow an item through the parent from a sibling that can spare one,
  // else merge with a sibling and the parent's item between them. Then plans
  // the writes: the highest changed page of the path is the switch page, and
  // every changed page below it, with the path pages between, moves to a new
  // page.
  Status rebalance(std::vector<Step>& path, Change& change) {
    const int half = header.half;
    const int k = geometry.key_size;
    const int depth = static_cast<int>(path.size());
    std::vector<bool> gone(path.size(), false);  // path pages merged away
    std::vector<std::pair<uint32_t, NtxNode>> siblings;  // changed siblings, by their offsets
    for (int level = depth - 1; level > 0; --level) {
      Step& step = path[level];
      NtxNode& p = step.node;
      if (p.count() >= half) break;
      Step& parent = path[level - 1];
      NtxNode& q = parent.node;
      const int j = parent.j;
      std::optional<NtxNode> left, right;
      if (j > 0) {
        auto n = node(q.children[j - 1]);
        if (!n) return n.status();
        if (n->leaf() != p.leaf()) return corrupt("sibling pages at different depths");
        left = std::move(*n);
        if (left->count() > half) {
          // Rotate right: the parent's item comes down in front, the left
          // sibling's last item goes up.
          const int last = left->count() - 1;
          const uint32_t moved_child = left->children.back();
          p.insert(0, moved_child, q.recnos[j - 1], q.key(j - 1));
          q.set_entry(j - 1, left->recnos[last], left->key(last));
          left->children.pop_back();
          left->recnos.pop_back();
          left->keys.resize(static_cast<size_t>(last) * k);
          siblings.emplace_back(q.children[j - 1], std::move(*left));
          step.dirty = parent.dirty = true;
          break;
        }
      }
      if (j < q.count()) {
        auto n = node(q.children[j + 1]);
        if (!n) return n.status();
        if (n->leaf() != p.leaf()) return corrupt("sibling pages at different depths");
        right = std::move(*n);
        if (right->count() > half) {
          // Rotate left: the parent's item comes down at the end, the right
          // sibling's first item goes up.
          const int c = p.count();
          p.insert(c, p.children[c], q.recnos[j], q.key(j));
          p.children[c + 1] = right->children[0];
          q.set_entry(j, right->recnos[0], right->key(0));
          right->erase(0);
          siblings.emplace_back(q.children[j + 1], std::move(*right));
          step.dirty = parent.dirty = true;
          break;
        }
      }
      if (left) {
        // Left sibling, parent item j - 1 and this page become this page.
        change.released.push_back(q.children[j - 1]);
        p = join(*left, q.recnos[j - 1], q.key(j - 1), p);
        step.dirty = true;
        q.erase(j - 1);
        parent.j = j - 1;
        parent.dirty = true;
      } else if (right) {
        // This page, parent item j and the right sibling become the sibling.
        siblings.emplace_back(q.children[j + 1], join(p, q.recnos[j], q.key(j), *right));
        q.erase(j);
        parent.dirty = true;
        gone[level] = true;
        change.released.push_back(step.off);
      } else {
        return corrupt("page without siblings below the root");
      }
    }
    // A root left without items but with a child hands the tree to it.
    if (path.front().node.count() == 0 && !path.front().node.leaf()) {
      gone[0] = true;
      change.released.push_back(path.front().off);
    }

    int top = 0;
    while (top < depth - 1 && !path[top].dirty && !gone[top]) ++top;
    int bottom = depth - 1;
    while (bottom > top && !path[bottom].dirty && !gone[bottom]) --bottom;
    std::vector<std::pair<uint32_t, NtxNode>>& fresh = change.fresh;
    for (int level = top + 1; level <= bottom; ++level) {
      if (!gone[level]) fresh.emplace_back(path[level].off, std::move(path[level].node));
    }
    for (auto& sibling : siblings) fresh.push_back(std::move(sibling));
    std::vector<std::pair<uint32_t, uint32_t>> moved;  // old offset, new
    for (auto& [off, n] : fresh) {
      auto to = allocate();
      if (!to) return to.status();
      moved.emplace_back(off, *to);
      change.released.push_back(off);
      off = *to;
    }
    // Each page has one parent, so each moved offset stands once among the
    // children of the changed pages.
    auto new_offset = [&moved](uint32_t off) {
      for (const auto& [from, to] : moved) {
        if (from == off) return to;
      }
      return off;
    };
    auto relink = [&new_offset](NtxNode& n) {
      for (uint32_t& c : n.children) c = new_offset(c);
    };
    for (auto& entry : fresh) relink(entry.second);
    if (gone[top]) {
      change.root = new_offset(path.front().node.children[0]);
    } else {
      relink(path[top].node);
      change.switch_page = path[top].off;
      change.switch_node = std::move(path[top].node);
    }
    return Status::ok();
  }

  static NtxNode join(const NtxNode& a, uint32_t recno, std::string_view key, const NtxNode& b) {
    NtxNode r = a;  // a's last child becomes the child of the separator
    r.recnos.push_back(recno);
    r.keys.append(key);
    r.children.insert(r.children.end(), b.children.begin(), b.children.end());
    r.recnos.insert(r.recnos.end(), b.recnos.begin(), b.recnos.end());
    r.keys.append(b.keys);
    return r;
  }
};

NtxIndex::~NtxIndex() = default;

Result<std::unique_ptr<NtxIndex>> NtxIndex::build(const std::filesystem::path& file,
                                                  const Layout& layout, const KeySource& keys,
                                               Placement placement) {
  const std::string name = file.string();
  if (layout.key_size < 1 || layout.key_size > kNtxMaxKeySize) {
    return Status::invalid("key size " + std::to_string(layout.key_size));
  }
  if (layout.expression.size() >= static_cast<size_t>(kNtxExpressionSize)) {
    return Status::invalid("key expression longer than 255 characters");
  }
  if (layout.decimals < 0 || layout.decimals > layout.key_size) {
    return Status::invalid("key decimals " + std::to_string(layout.decimals));
  }
  NtxHeader header = NtxHeader::for_key(layout.key_size, layout.decimals, layout.expression,
                                        layout.unique);
  const NtxGeometry geometry = NtxGeometry::of(header);
  std::filesystem::path dir = file.parent_path();
  if (dir.empty()) dir = ".";

  NtxKeySorter sorter(layout.key_size, dir);
  std::string key;
  uint32_t recno = 0;
  const size_t k = static_cast<size_t>(layout.key_size);
  while (keys && keys(key, recno)) {
    key.resize(k, ' ');
    Status s = sorter.add(key, recno);
    if (!s) return s;
  }
  Status s = sorter.finish();
  if (!s) return s;

  // In a unique index only the first record of each key stands.
  uint64_t total = sorter.count();
  if (layout.unique) {
    total = 0;
    std::string previous;
    bool any = false;
    s = sorter.visit([&](const char* key_bytes, uint32_t) {
      if (!any || std::memcmp(previous.data(), key_bytes, k) != 0) {
        ++total;
        previous.assign(key_bytes, k);
        any = true;
      }
      return Status::ok();
    });
    if (!s) return s;
  }

  // The new index is written beside under a temporary name and put in place
  // whole, so that a crash leaves the old index or the whole new one.
  auto temp = TempFile::create(file.parent_path(), "NX", ".$$T");
  if (!temp) return Status::io_error(name, temp.status().os_error(), "cannot create the index",
                                     Status::Operation::create);
  const int fd = temp->fd();
  const std::string tmp = temp->path().string();
  NtxTreeWriter writer(fd, name, geometry, total);
  std::string previous;
  bool any = false;
  s = sorter.visit([&](const char* key_bytes, uint32_t rec) {
    if (layout.unique) {
      if (any && std::memcmp(previous.data(), key_bytes, k) == 0) return Status::ok();
      previous.assign(key_bytes, k);
      any = true;
    }
    return writer.add(key_bytes, rec);
  });
  if (!s) return s;
  auto root = writer.finish();
  if (!root) return root.status();
  header.root = *root;
  PageBytes bytes;
  header.encode(bytes);
  s = write_exact(fd, bytes.data(), bytes.size(), 0, tmp);
  if (!s) return s;
  s = placement == Placement::replace ? temp->replace(file) : temp->install_new(file);
  if (!s) return Status::io_error(name, s.os_error(), "cannot put the new index in place",
                                  s.operation());
  return open(file);
}

Result<std::unique_ptr<NtxIndex>> NtxIndex::open(const std::filesystem::path& file) {
  auto impl = std::make_unique<Impl>();
  impl->name = file.string();
  auto opened = file_io::open(file, O_RDWR | O_NOFOLLOW);  // a link: ELOOP, never followed
  impl->writable = opened.is_ok();
  const int refused = opened ? 0 : opened.status().os_error();
  if (refused == EACCES || refused == EROFS || refused == EPERM) opened = file_io::open(file, O_RDONLY);
  if (!opened) {
    if (opened.status().is_not_found()) return Status::not_found(impl->name);
    return Status::io_error(impl->name, opened.status().os_error(), "cannot open the index",
                            Status::Operation::open);
  }
  impl->fd = *opened;
  PageBytes bytes{};
  bool short_read = false;
  Status s = read_exact(impl->fd, bytes.data(), bytes.size(), 0, impl->name, short_read);
  if (!s) return s;
  if (short_read) return Status::corruption("truncated index header", impl->name);
  auto header = NtxHeader::decode(bytes);
  if (!header) return Status::corruption(header.status().message(), impl->name);
  impl->header = *header;
  impl->geometry = NtxGeometry::of(*header);
  s = impl->lock();
  if (!s) return s;
  impl->unlock();

  std::unique_ptr<NtxIndex> index(new NtxIndex());
  index->layout_.expression = header->expression;
  index->layout_.key_size = header->key_size;
  index->layout_.decimals = header->decimals;
  index->layout_.unique = header->unique;
  index->file_ = file;
  index->impl_ = std::move(impl);
  return index;
}

Result<std::optional<IndexEntry>> NtxIndex::seek(std::string_view key) {
  if (key.size() > static_cast<size_t>(layout_.key_size)) key = key.substr(0, layout_.key_size);
  return impl_->locked_walk(Impl::Mode::lower_prefix, key, 0);
}

Result<std::optional<IndexEntry>> NtxIndex::first() {
  return impl_->locked_walk(Impl::Mode::lower_prefix, std::string_view(), 0);
}

Result<std::optional<IndexEntry>> NtxIndex::last() {
  return impl_->locked_walk(Impl::Mode::last, std::string_view(), 0);
}

Result<std::optional<IndexEntry>> NtxIndex::next(const IndexEntry& at) {
  return impl_->locked_walk(Impl::Mode::after, impl_->full_key(at.key), at.recno);
}

Result<std::optional<IndexEntry>> NtxIndex::prev(const IndexEntry& at) {
  return impl_->locked_walk(Impl::Mode::before, impl_->full_key(at.key), at.recno);
}

Status NtxIndex::insert(const IndexEntry& entry) { return impl_->insert(entry); }

Status NtxIndex::remove(const IndexEntry& entry) { return impl_->remove(entry); }

Status NtxIndex::sync() {
  if (::fdatasync(impl_->fd) != 0) return Status::io_error(impl_->name, errno, "index sync failed");
  return Status::ok();
}

}  // namespace varn::db
