// The tree of an NTX index (docs/formats.md, "NTX index"): walks, insertion
// and removal with their splits, borrows and merges (the sorted bulk build is
// ntx_bulk_build.cpp). The pages, the index lock and the write order of a change are the
// page store's (ntx_page_store.cpp): a change here is planned as an
// NtxChange (new pages where no path leads yet, one switch page, the pages
// left behind), and the store writes it in an order that a writer killed at
// any moment cannot tear. So nothing below the switch page is changed in
// place: a split writes both halves as new pages, and a merge, borrow or
// interior removal moves every changed page below the switch, and the path
// pages between them, to new pages.
#include "platform/db/ntx_index.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/db/ntx_header.h"
#include "platform/db/ntx_page.h"
#include "platform/db/ntx_page_store.h"

namespace varn::db {

namespace {

// (key, recno) order: key bytes as unsigned, then record number.
int compare_entry(std::string_view a_key, uint32_t a_recno, std::string_view b_key,
                  uint32_t b_recno) {
  int c = std::memcmp(a_key.data(), b_key.data(), std::min(a_key.size(), b_key.size()));
  if (c != 0) return c;
  if (a_recno != b_recno) return a_recno < b_recno ? -1 : 1;
  return 0;
}

// The checks of one root-to-leaf path, so that a damaged file never hangs a
// walk nor leads it astray: the path is no longer than the file has pages
// (a page cycle), and each page's keys lie between the keys of its parent's
// items on either side of it.
class PathGuard {
 public:
  explicit PathGuard(NtxPageStore& store) : store_(store), limit_(store.depth_limit()) {}

  // The next page of the path, read and checked.
  Result<NtxPageView> enter(uint32_t off) {
    if (depth_++ >= limit_) return store_.corrupt("index path longer than the file (a page cycle)");
    auto got = store_.page(off);
    if (!got) return got;
    const NtxPageView& v = *got;
    const int n = v.count();
    if (n > 0 && ((has_low_ && v.key(0) < std::string_view(low_)) ||
                  (has_high_ && v.key(n - 1) > std::string_view(high_)))) {
      return store_.corrupt("keys out of order along a path at page " + std::to_string(off));
    }
    return got;
  }

  // The path goes on from the page v to its child j, whose keys lie between
  // v's items j - 1 and j. Pre: v is not a leaf, 0 <= j <= v.count().
  uint32_t go_down(const NtxPageView& v, int j) {
    if (j > 0) {
      low_.assign(v.key(j - 1));
      has_low_ = true;
    }
    if (j < v.count()) {
      high_.assign(v.key(j));
      has_high_ = true;
    }
    return v.child(j);
  }

 private:
  NtxPageStore& store_;
  const int limit_;
  int depth_ = 0;
  std::string low_, high_;
  bool has_low_ = false, has_high_ = false;
};

}  // namespace

struct NtxIndex::Impl {
  std::unique_ptr<NtxPageStore> store;
  std::string best_key;  // scratch for walks

  const NtxHeader& header() const { return store->header(); }
  const NtxGeometry& geometry() const { return store->geometry(); }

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

  // One root-to-leaf walk.
  Result<std::optional<IndexEntry>> walk(Mode mode, std::string_view key, uint32_t recno) {
    PathGuard guard(*store);
    uint32_t off = store->root();
    bool found = false;
    uint32_t best_recno = 0;
    for (;;) {
      auto got = guard.enter(off);
      if (!got) return got.status();
      const NtxPageView& v = *got;
      const int n = v.count();
      const int j = position(v, mode, key, recno);
      const bool before = mode == Mode::before || mode == Mode::last;
      const int answer = before ? j - 1 : j;
      if (answer >= 0 && answer < n) {
        best_key.assign(v.key(answer));
        best_recno = v.recno(answer);
        found = true;
      }
      if (v.leaf()) break;
      off = guard.go_down(v, j);
    }
    if (!found) return std::optional<IndexEntry>();
    return std::optional<IndexEntry>(IndexEntry{best_key, best_recno});
  }

  Result<std::optional<IndexEntry>> locked_walk(Mode mode, std::string_view key, uint32_t recno) {
    Status s = store->lock();
    if (!s) return s;
    auto r = walk(mode, key, recno);
    store->unlock();
    return r;
  }

  std::string full_key(std::string_view key) const {
    std::string k(key.substr(0, static_cast<size_t>(geometry().key_size)));
    k.resize(static_cast<size_t>(geometry().key_size), ' ');
    return k;
  }

  Status check_updatable() const {
    if (!header().updatable()) {
      return Status::invalid("index of signature " + std::to_string(header().signature) +
                             " cannot be updated");
    }
    if (!store->writable()) {
      return Status::io_error(store->name(), EACCES, "index open for reading only");
    }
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
  // equal_level is then that level (the item is j - 1 after, j before), else
  // -1. The guard is left at the last page of the path, to go on below it.
  Status descend(Mode mode, std::string_view key, uint32_t recno, PathGuard& guard,
                 std::vector<Step>& path, int& equal_level) {
    path.clear();
    equal_level = -1;
    uint32_t off = store->root();
    for (;;) {
      auto got = guard.enter(off);
      if (!got) return got.status();
      const NtxPageView& v = *got;
      const int n = v.count();
      const int j = position(v, mode, key, recno);
      path.push_back(Step{off, NtxNode::from(v, geometry().key_size), j});
      if (mode == Mode::before && j < n && compare_entry(v.key(j), v.recno(j), key, recno) == 0) {
        equal_level = static_cast<int>(path.size()) - 1;
      }
      if (mode == Mode::after && j > 0 &&
          compare_entry(v.key(j - 1), v.recno(j - 1), key, recno) == 0) {
        equal_level = static_cast<int>(path.size()) - 1;
      }
      if (v.leaf()) return Status::ok();
      off = guard.go_down(v, j);
      if (equal_level >= 0) return Status::ok();
    }
  }

  Status insert(const IndexEntry& entry) {
    Status s = check_updatable();
    if (!s) return s;
    const std::string key = full_key(entry.key);
    s = store->lock();
    if (!s) return s;
    store->begin_change();
    s = insert_locked(key, entry.recno);
    // A change that failed part way may have moved the header in memory
    // (pages taken) or on disk: read everything afresh next time.
    if (!s) store->drop_pages();
    store->unlock();
    return s;
  }

  Status insert_locked(const std::string& key, uint32_t recno) {
    if (header().unique) {
      // Only the first record of a key stands in a unique index.
      auto r = walk(Mode::lower_prefix, key, 0);
      if (!r) return r.status();
      if (*r && (*r)->key == key) return Status::ok();
    }
    PathGuard guard(*store);
    std::vector<Step> path;
    int equal_level = -1;
    Status s = descend(Mode::after, key, recno, guard, path, equal_level);
    if (!s) return s;
    if (equal_level >= 0) return Status::ok();  // already there
    Step& leaf = path.back();
    leaf.node.insert(leaf.j, 0, recno, key);
    const int m = geometry().max_items;
    NtxChange change;
    int level = static_cast<int>(path.size()) - 1;
    for (; level >= 0 && path[level].node.count() > m; --level) {
      // Split: the first M / 2 items go to one new page, the rest to
      // another, and the middle item goes up between them; the page split
      // leaves the tree.
      Step& step = path[level];
      const NtxNode& n = step.node;
      const int h = m / 2;
      NtxNode left;
      left.key_size = geometry().key_size;
      left.children.assign(n.children.begin(), n.children.begin() + h + 1);
      left.recnos.assign(n.recnos.begin(), n.recnos.begin() + h);
      left.keys = n.keys.substr(0, static_cast<size_t>(h) * geometry().key_size);
      const uint32_t mid_recno = n.recnos[h];
      const std::string mid_key(n.key(h));
      NtxNode right;
      right.key_size = geometry().key_size;
      right.children.assign(n.children.begin() + h + 1, n.children.end());
      right.recnos.assign(n.recnos.begin() + h + 1, n.recnos.end());
      right.keys = n.keys.substr(static_cast<size_t>(h + 1) * geometry().key_size);
      auto left_off = store->allocate();
      if (!left_off) return left_off.status();
      auto right_off = store->allocate();
      if (!right_off) return right_off.status();
      change.fresh.emplace_back(*left_off, std::move(left));
      change.fresh.emplace_back(*right_off, std::move(right));
      change.released.push_back(step.off);
      if (level == 0) {
        NtxNode root;
        root.key_size = geometry().key_size;
        root.children = {*left_off, *right_off};
        root.recnos = {mid_recno};
        root.keys = mid_key;
        auto root_off = store->allocate();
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
    return store->commit(change);
  }

  Status remove(const IndexEntry& entry) {
    Status s = check_updatable();
    if (!s) return s;
    const std::string key = full_key(entry.key);
    s = store->lock();
    if (!s) return s;
    store->begin_change();
    s = remove_locked(key, entry.recno);
    if (!s && !s.is_not_found()) store->drop_pages();  // as after a failed insertion
    store->unlock();
    return s;
  }

  Status remove_locked(const std::string& key, uint32_t recno) {
    PathGuard guard(*store);
    std::vector<Step> path;
    int equal_level = -1;
    Status s = descend(Mode::before, key, recno, guard, path, equal_level);
    if (!s) return s;
    if (equal_level < 0) return Status::not_found(store->name(), 0);
    Step& holder = path[equal_level];
    if (holder.node.leaf()) {
      holder.node.erase(holder.j);
      holder.dirty = true;
    } else {
      // An interior entry gives way to its predecessor, the last entry of the
      // subtree below it, which leaves its leaf instead.
      uint32_t off = holder.node.children[holder.j];
      for (;;) {
        auto got = guard.enter(off);
        if (!got) return got.status();
        const NtxPageView& v = *got;
        const int c = v.count();
        path.push_back(Step{off, NtxNode::from(v, geometry().key_size), c});
        if (v.leaf()) break;
        off = guard.go_down(v, c);
      }
      Step& leaf = path.back();
      if (leaf.node.count() == 0) {
        return store->corrupt("empty leaf at page " + std::to_string(leaf.off));
      }
      const int last = leaf.node.count() - 1;
      Step& h = path[equal_level];
      h.node.set_entry(h.j, leaf.node.recnos[last], leaf.node.key(last));
      h.dirty = true;
      leaf.node.erase(last);
      leaf.dirty = true;
    }
    NtxChange change;
    s = rebalance(path, change);
    if (!s) return s;
    return store->commit(change);
  }

  // What a rebalance changes besides the path's own pages: the path pages
  // merged away (by level) and the siblings it changed, by their offsets.
  struct Rebalance {
    std::vector<bool> gone;
    std::vector<std::pair<uint32_t, NtxNode>> siblings;
  };

  // Brings every page of the path back to at least half full, from the leaf
  // up: borrow an item through the parent from a sibling that can spare one,
  // else merge with a sibling and the parent's item between them. Then plans
  // the writes: the highest changed page of the path is the switch page, and
  // every changed page below it, with the path pages between, moves to a new
  // page.
  Status rebalance(std::vector<Step>& path, NtxChange& change) {
    Rebalance r{std::vector<bool>(path.size(), false), {}};
    Status s = refill(path, r, change);
    if (!s) return s;
    drop_empty_root(path, r, change);
    return plan_writes(path, r, change);
  }

  // From the leaf up, each page below half full borrows or merges; a borrow
  // leaves the parent as full as it was, so the pages above stay as they are.
  Status refill(std::vector<Step>& path, Rebalance& r, NtxChange& change) {
    for (int level = static_cast<int>(path.size()) - 1; level > 0; --level) {
      if (path[level].node.count() >= header().half) break;
      auto borrowed = refill_page(path, level, r, change);
      if (!borrowed) return borrowed.status();
      if (*borrowed) break;
    }
    return Status::ok();
  }

  // One page below half full, at the given level of the path: borrows from
  // its left sibling, else from its right one (true), else merges with one of
  // them (false).
  Result<bool> refill_page(std::vector<Step>& path, int level, Rebalance& r, NtxChange& change) {
    Step& step = path[level];
    Step& parent = path[level - 1];
    const int j = parent.j;
    std::optional<NtxNode> left, right;
    if (j > 0) {
      auto n = sibling_of(step.node, parent.node.children[j - 1]);
      if (!n) return n.status();
      left = std::move(*n);
      if (left->count() > header().half) {
        borrow_from_left(step, parent, *left);
        r.siblings.emplace_back(parent.node.children[j - 1], std::move(*left));
        return true;
      }
    }
    if (j < parent.node.count()) {
      auto n = sibling_of(step.node, parent.node.children[j + 1]);
      if (!n) return n.status();
      right = std::move(*n);
      if (right->count() > header().half) {
        borrow_from_right(step, parent, *right);
        r.siblings.emplace_back(parent.node.children[j + 1], std::move(*right));
        return true;
      }
    }
    if (left) {
      merge_left_sibling_in(step, parent, *left, change);
    } else if (right) {
      merge_into_right_sibling(path, level, *right, r, change);
    } else {
      return store->corrupt("page without siblings below the root");
    }
    return false;
  }

  // The sibling at off of a page, which lies at the page's depth.
  Result<NtxNode> sibling_of(const NtxNode& page, uint32_t off) {
    auto n = store->node(off);
    if (!n) return n.status();
    if (n->leaf() != page.leaf()) return store->corrupt("sibling pages at different depths");
    return n;
  }

  // Rotate right: the parent's item comes down in front, the left sibling's
  // last item goes up.
  void borrow_from_left(Step& step, Step& parent, NtxNode& left) {
    NtxNode& p = step.node;
    NtxNode& q = parent.node;
    const int j = parent.j;
    const int last = left.count() - 1;
    const uint32_t moved_child = left.children.back();
    p.insert(0, moved_child, q.recnos[j - 1], q.key(j - 1));
    q.set_entry(j - 1, left.recnos[last], left.key(last));
    left.children.pop_back();
    left.recnos.pop_back();
    left.keys.resize(static_cast<size_t>(last) * geometry().key_size);
    step.dirty = parent.dirty = true;
  }

  // Rotate left: the parent's item comes down at the end, the right
  // sibling's first item goes up.
  static void borrow_from_right(Step& step, Step& parent, NtxNode& right) {
    NtxNode& p = step.node;
    NtxNode& q = parent.node;
    const int j = parent.j;
    const int c = p.count();
    p.insert(c, p.children[c], q.recnos[j], q.key(j));
    p.children[c + 1] = right.children[0];
    q.set_entry(j, right.recnos[0], right.key(0));
    right.erase(0);
    step.dirty = parent.dirty = true;
  }

  // Left sibling, parent item j - 1 and this page become this page.
  static void merge_left_sibling_in(Step& step, Step& parent, const NtxNode& left,
                                    NtxChange& change) {
    NtxNode& q = parent.node;
    const int j = parent.j;
    change.released.push_back(q.children[j - 1]);
    step.node = join(left, q.recnos[j - 1], q.key(j - 1), step.node);
    step.dirty = true;
    q.erase(j - 1);
    parent.j = j - 1;
    parent.dirty = true;
  }

  // This page, parent item j and the right sibling become the sibling.
  static void merge_into_right_sibling(std::vector<Step>& path, int level, const NtxNode& right,
                                       Rebalance& r, NtxChange& change) {
    Step& step = path[level];
    Step& parent = path[level - 1];
    NtxNode& q = parent.node;
    const int j = parent.j;
    r.siblings.emplace_back(q.children[j + 1], join(step.node, q.recnos[j], q.key(j), right));
    q.erase(j);
    parent.dirty = true;
    r.gone[level] = true;
    change.released.push_back(step.off);
  }

  // A root left without items but with a child hands the tree to it.
  static void drop_empty_root(const std::vector<Step>& path, Rebalance& r, NtxChange& change) {
    if (path.front().node.count() == 0 && !path.front().node.leaf()) {
      r.gone[0] = true;
      change.released.push_back(path.front().off);
    }
  }

  // The switch page is the highest changed page of the path; every changed
  // page below it, the path pages between and the changed siblings move to
  // new pages, and the pages above them are pointed at the new offsets.
  Status plan_writes(std::vector<Step>& path, Rebalance& r, NtxChange& change) {
    const int depth = static_cast<int>(path.size());
    const auto changed = [&](int level) { return path[level].dirty || r.gone[level]; };
    int top = 0;
    while (top < depth - 1 && !changed(top)) ++top;
    int bottom = depth - 1;
    while (bottom > top && !changed(bottom)) --bottom;
    std::vector<std::pair<uint32_t, NtxNode>>& fresh = change.fresh;
    for (int level = top + 1; level <= bottom; ++level) {
      if (!r.gone[level]) fresh.emplace_back(path[level].off, std::move(path[level].node));
    }
    for (auto& sibling : r.siblings) fresh.push_back(std::move(sibling));
    auto moved = move_to_new_pages(change);
    if (!moved) return moved.status();
    for (auto& entry : fresh) relink(entry.second, *moved);
    if (r.gone[top]) {
      change.root = new_offset(path.front().node.children[0], *moved);
    } else {
      relink(path[top].node, *moved);
      change.switch_page = path[top].off;
      change.switch_node = std::move(path[top].node);
    }
    return Status::ok();
  }

  using PageMoves = std::vector<std::pair<uint32_t, uint32_t>>;  // old offset, new

  // Gives each page of the change's fresh list a new page; the old ones
  // leave the tree.
  Result<PageMoves> move_to_new_pages(NtxChange& change) {
    PageMoves moved;
    for (auto& [off, n] : change.fresh) {
      auto to = store->allocate();
      if (!to) return to.status();
      moved.emplace_back(off, *to);
      change.released.push_back(off);
      off = *to;
    }
    return moved;
  }

  // Each page has one parent, so each moved offset stands once among the
  // children of the changed pages.
  static uint32_t new_offset(uint32_t off, const PageMoves& moved) {
    for (const auto& [from, to] : moved) {
      if (from == off) return to;
    }
    return off;
  }

  static void relink(NtxNode& n, const PageMoves& moved) {
    for (uint32_t& c : n.children) c = new_offset(c, moved);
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

Result<std::unique_ptr<NtxIndex>> NtxIndex::open(const std::filesystem::path& file) {
  auto store = NtxPageStore::open(file);
  if (!store) return store.status();
  const NtxHeader& header = (*store)->header();
  std::unique_ptr<NtxIndex> index(new NtxIndex());
  index->layout_.expression = header.expression;
  index->layout_.key_size = header.key_size;
  index->layout_.decimals = header.decimals;
  index->layout_.unique = header.unique;
  index->file_ = file;
  index->impl_ = std::make_unique<Impl>();
  index->impl_->store = std::move(*store);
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

Status NtxIndex::sync() { return impl_->store->sync(); }

}  // namespace varn::db