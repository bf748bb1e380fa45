#include "platform/db/ntx_verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/db/key_bytes_order.h"
#include "platform/db/ntx_page.h"
#include "platform/files/file_io.h"

namespace varn::db {

namespace {

// Must agree with the order emit() demands below: key bytes compared as unsigned values, then
// record numbers. The expected keys are padded to one length before sorting, so there the length
// test decides nothing.
bool entry_less(const IndexEntry& a, const IndexEntry& b) {
  const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.key.size(), b.key.size()));
  if (c != 0) return c < 0;
  if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
  return a.recno < b.recno;
}

using Page = std::array<uint8_t, kNtxPageSize>;

// Pages read through a few cached runs of 64 pages, each run read with one
// call: the pages of a built index lie in about the order a walk visits
// them, so a walk of a large index reads it in large reads, not one call
// per page, and memory stays a few runs however large the file.
class PageReader {
 public:
  // The name is kept by reference and must outlive the reader.
  PageReader(int fd, uint64_t size, const std::string& name) : fd_(fd), size_(size), name_(name) {}

  // Copies the whole page at off: corruption when the file ends sooner,
  // io_error (read) when the system refuses.
  Status read(uint32_t off, Page& out) {
    if (static_cast<uint64_t>(off) + out.size() > size_) return past_end(off);
    const uint64_t run_at = off / kRunBytes * kRunBytes;
    Run* run = nullptr;
    for (Run& r : runs_)
      if (r.bytes.size() > 0 && r.at == run_at) run = &r;
    if (run == nullptr) {
      run = &runs_[next_++ % runs_.size()];
      run->at = run_at;
      run->bytes.resize(static_cast<size_t>(std::min<uint64_t>(kRunBytes, size_ - run_at)));
      size_t got = 0;
      const Status s = file_io::read_at(fd_, run->bytes.data(), run->bytes.size(), run_at, got, name_);
      if (!s || got < run->bytes.size()) {
        run->bytes.clear();
        if (!s) return s;
        return past_end(off);
      }
    }
    std::memcpy(out.data(), run->bytes.data() + (off - run->at), out.size());
    return Status::ok();
  }

 private:
  Status past_end(uint32_t off) const {
    return Status::corruption("page " + std::to_string(off) + " lies past the end of the file",
                              name_);
  }

  static constexpr uint64_t kRunBytes = 64 * kNtxPageSize;
  struct Run {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
  };
  int fd_;
  uint64_t size_;
  const std::string& name_;
  std::array<Run, 8> runs_;
  size_t next_ = 0;
};

// What the header check learns of the file: the rest of the check works
// from these.
struct NtxLayout {
  uint64_t size = 0;
  uint32_t pages = 0;
  NtxHeader header;
};

// The header check: the first page decodes as a header and the file is a
// whole number of pages, few enough for page offsets.
Result<NtxLayout> check_header(int fd, const std::filesystem::path& file, const std::string& name) {
  auto fault = [&](const std::string& what) { return Status::corruption(what, name); };
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Status::io_error(name, errno, "stat failed");
  const uint64_t size = static_cast<uint64_t>(st.st_size);

  std::vector<uint8_t> first(std::min<uint64_t>(size, kNtxPageSize));
  size_t got = 0;
  if (Status s = file_io::read_at(fd, first.data(), first.size(), 0, got, file); !s) return s;
  first.resize(got);
  auto header = NtxHeader::decode(first);
  if (!header) return fault(header.status().message());
  if (size % kNtxPageSize != 0) return fault("file is not a whole number of pages");
  if (size / kNtxPageSize > UINT32_MAX / kNtxPageSize) return fault("file too large for an index");
  NtxLayout layout;
  layout.size = size;
  layout.pages = static_cast<uint32_t>(size / kNtxPageSize);
  layout.header = *header;
  return layout;
}

enum Use : uint8_t { unused, tree, free_chain };

// What every walk of one file shares: its geometry and which page is used
// for what, marked once per page (atomically: the parts of a walk mark
// their pages side by side).
struct NtxFileState {
  NtxFileState(int file, const NtxLayout& layout, const std::string& file_name, const NtxVerifyOptions& asked)
      : name(file_name),
        options(asked),
        header(layout.header),
        geometry(NtxGeometry::of(layout.header)),
        pages(layout.pages),
        key_size(static_cast<size_t>(geometry.key_size)),
        fd(file),
        size(layout.size),
        use(layout.pages, unused) {}

  const std::string& name;
  const NtxVerifyOptions& options;
  const NtxHeader& header;
  const NtxGeometry geometry;
  const uint32_t pages;
  const size_t key_size;
  const int fd;
  const uint64_t size;
  std::vector<uint8_t> use;

  Status fault(const std::string& what) const { return Status::corruption(what, name); }
  bool valid(uint32_t off) const {
    return off >= kNtxPageSize && off % kNtxPageSize == 0 && off / kNtxPageSize < pages;
  }
  // Marks off as in the tree: false when it was reached before.
  bool mark_tree(uint32_t off) {
    return std::atomic_ref<uint8_t>(use[off / kNtxPageSize]).exchange(tree) == unused;
  }
};

// One walk in index order: of the whole tree from the root, or of a span of
// the root's children with the root's keys between them (every key goes
// with the child before it). It checks each page it reaches and the order
// of what it emits; the first fault ends it.
class TreeWalk {
 public:
  TreeWalk(NtxFileState& file, unsigned part)
      : file_(file), part_(part), reader_(file.fd, file.size, file.name) {}

  // The whole tree.
  Status walk_whole() {
    if (!file_.mark_tree(file_.header.root)) return file_.fault("root page reached twice");
    if (Status s = push(file_.header.root, 1); !s) return s;
    return walk();
  }
  // Children [first, end) of the root, whose page (checked already) is
  // root_bytes.
  Status walk_span(const Page& root_bytes, int first, int end) {
    keep_previous();
    stack_.emplace_back(file_.header.root, 1);
    Frame& f = stack_.back();
    f.bytes = root_bytes;
    f.next = f.first = first;
    f.end = end;
    f.checked = true;
    return walk();
  }

  uint64_t entries = 0;
  uint32_t node_pages = 0;
  int depth = 0;       // the deepest level reached
  int leaf_depth = 0;  // of the leaves, 0 before the first
  // The first and the last entry emitted (when entries > 0).
  std::string first_key, last_key;
  uint32_t first_recno = 0, last_recno = 0;
  std::vector<IndexEntry> seen;  // when the options expect a set

 private:
  // Each frame keeps its page's bytes: a page is read once however many
  // children it leads to.
  struct Frame {
    // The bytes are left unset: the read fills them.
    Frame(uint32_t at, int level) : off(at), depth(level) {}
    uint32_t off;
    int depth;
    int next = 0;   // the child to go down to next
    int first = 0;  // children [first, end) are walked; end -1: all
    int end = -1;
    bool checked = false;
    Page bytes;
  };

  Status walk();
  // False when the entry is out of order (failure_ says so). No Status is
  // made for an entry that is in order: this runs for every entry.
  bool emit(const NtxPageView& v, int i, uint32_t off);
  void keep_previous() {
    if (previous_ == previous_key_.data()) return;
    std::memcpy(previous_key_.data(), previous_, file_.key_size);
    previous_ = previous_key_.data();
  }
  Status push(uint32_t off, int level) {
    keep_previous();
    stack_.emplace_back(off, level);
    return reader_.read(off, stack_.back().bytes);
  }
  // The checks a page gets on its first visit, before it is trusted.
  Status check_page(const Frame& f);

  NtxFileState& file_;
  const unsigned part_;
  PageReader reader_;
  std::vector<Frame> stack_;
  // The previous entry's key: in its page while that page is being emitted
  // (previous_ points there), copied into previous_key_ before the walk
  // moves to another page, whose read may reuse the bytes.
  std::array<char, kNtxMaxKeySize> previous_key_{};
  const char* previous_ = previous_key_.data();
  Status failure_;
};

inline bool TreeWalk::emit(const NtxPageView& v, int i, uint32_t off) {
  const std::string_view key = v.key(i);
  const uint32_t recno = v.recno(i);
  if (entries > 0) {
    const int c = compare_key_bytes(previous_, key.data(), file_.key_size);
    if (c > 0 || (c == 0 && last_recno >= recno)) {
      failure_ = file_.fault("entries out of order at page " + std::to_string(off) + " item " +
                             std::to_string(i));
      return false;
    }
  } else {
    first_key.assign(key);
    first_recno = recno;
  }
  ++entries;
  if (file_.options.expected) seen.push_back({std::string(key), recno});
  if (file_.options.visit) file_.options.visit(part_, key, recno);
  previous_ = key.data();
  last_recno = recno;
  return true;
}

Status TreeWalk::check_page(const Frame& f) {
  const std::span<const uint8_t> bytes(f.bytes.data(), f.bytes.size());
  auto view = NtxPageView::decode(bytes, file_.geometry);
  if (!view) return file_.fault(view.status().message() + " at page " + std::to_string(f.off));
  const NtxPageView& v = *view;
  const bool root = f.off == file_.header.root;
  if (!root && v.count() < file_.header.half) {
    return file_.fault("page " + std::to_string(f.off) + " holds " + std::to_string(v.count()) +
                       " items, fewer than half " + std::to_string(file_.header.half));
  }
  if (root && !v.leaf() && v.count() == 0) return file_.fault("interior root without items");
  ++node_pages;
  depth = std::max(depth, f.depth);
  return Status::ok();
}

Status TreeWalk::walk() {
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    const std::span<const uint8_t> bytes(f.bytes.data(), f.bytes.size());
    // A page is trusted only once decode checked it, on its first visit: its
    // offsets may point anywhere before that.
    if (!f.checked) {
      if (Status s = check_page(f); !s) return s;
      f.checked = true;
    }
    const NtxPageView v = NtxPageView::trusted(bytes, file_.geometry);
    if (v.leaf()) {
      if (leaf_depth == 0) leaf_depth = f.depth;
      if (f.depth != leaf_depth) {
        return file_.fault("leaf page " + std::to_string(f.off) + " at depth " + std::to_string(f.depth) +
                           ", others at " + std::to_string(leaf_depth));
      }
      for (int i = 0; i < v.count(); ++i)
        if (!emit(v, i, f.off)) return failure_;
      keep_previous();
      stack_.pop_back();
      continue;
    }
    const int end = f.end < 0 ? v.count() + 1 : f.end;
    // The key between the child walked last and the next.
    if (f.next > f.first && f.next - 1 < v.count() && !emit(v, f.next - 1, f.off)) return failure_;
    if (f.next >= end) {
      keep_previous();
      stack_.pop_back();
      continue;
    }
    const uint32_t child = v.child(f.next);
    const int level = f.depth + 1;
    ++f.next;  // f and v are not used past the push below
    if (!file_.valid(child)) {
      return file_.fault("child page offset " + std::to_string(child) + " outside the file");
    }
    if (!file_.mark_tree(child)) {
      return file_.fault("page " + std::to_string(child) + " reached twice (a cycle or a shared page)");
    }
    if (Status s = push(child, level); !s) return s;
  }
  keep_previous();
  if (entries > 0) last_key.assign(previous_key_.data(), file_.key_size);
  return Status::ok();
}

// One check of a file whose header passed: the tree walk (whole, or in
// parts side by side), then the free chain, then the rest of the report.
// Each step returns the first fault it finds; report holds what they
// counted.
class NtxCheck {
 public:
  NtxCheck(int fd, const NtxLayout& layout, const std::string& name, const NtxVerifyOptions& options)
      : file_(fd, layout, name, options) {
    report.header = layout.header;
  }

  Status walk_tree();
  Status walk_free_chain();
  Status finish_report();

  NtxReport report;

 private:
  Status walk_whole();
  // The walk in parts: false when it cannot be (a small tree, a root that
  // cannot be read) or met a fault; the whole walk then tells.
  bool walked_in_parts();
  Status compare_expected() const;

  NtxFileState file_;
  bool parts_started_ = false;
  std::vector<IndexEntry> seen_;
};

Status NtxCheck::walk_whole() {
  TreeWalk walk(file_, 0);
  const Status s = walk.walk_whole();
  report.entries = walk.entries;
  report.node_pages = walk.node_pages;
  report.depth = walk.depth;
  report.parts = 1;
  seen_ = std::move(walk.seen);
  return s;
}

bool NtxCheck::walked_in_parts() {
  const NtxVerifyOptions& options = file_.options;
  if (options.parts < 2 || options.expected) return false;
  Page root{};
  PageReader reader(file_.fd, file_.size, file_.name);
  if (!reader.read(file_.header.root, root)) return false;
  auto view = NtxPageView::decode(std::span<const uint8_t>(root.data(), root.size()), file_.geometry);
  if (!view || view->leaf() || view->count() == 0) return false;
  const int children = view->count() + 1;
  const unsigned parts = std::min<unsigned>(options.parts, static_cast<unsigned>(children));
  parts_started_ = true;
  file_.mark_tree(file_.header.root);
  std::vector<TreeWalk> walks;
  walks.reserve(parts);
  for (unsigned p = 0; p < parts; ++p) walks.emplace_back(file_, p);
  std::vector<Status> results(parts, Status::ok());
  auto walk_part = [&](unsigned p) {
    results[p] = walks[p].walk_span(root, static_cast<int>(children * p / parts),
                                    static_cast<int>(children * (p + 1) / parts));
  };
  std::vector<std::thread> helpers;
  for (unsigned p = 1; p < parts; ++p) helpers.emplace_back(walk_part, p);
  walk_part(0);
  for (std::thread& h : helpers) h.join();

  // Each part was in order and its leaves at one depth: the parts must
  // follow on from each other, their leaves all at the same depth.
  int leaf_depth = 0;
  for (unsigned p = 0; p < parts; ++p) {
    if (!results[p]) return false;
    if (walks[p].leaf_depth == 0) continue;
    if (leaf_depth != 0 && walks[p].leaf_depth != leaf_depth) return false;
    leaf_depth = walks[p].leaf_depth;
  }
  const TreeWalk* before = nullptr;
  for (const TreeWalk& w : walks) {
    if (w.entries == 0) continue;
    if (before != nullptr) {
      const int c = compare_key_bytes(before->last_key.data(), w.first_key.data(), file_.key_size);
      if (c > 0 || (c == 0 && before->last_recno >= w.first_recno)) return false;
    }
    before = &w;
  }
  report.node_pages = 1;
  report.depth = 1;
  for (const TreeWalk& w : walks) {
    report.entries += w.entries;
    report.node_pages += w.node_pages;
    report.depth = std::max(report.depth, w.depth);
  }
  report.parts = parts;
  return true;
}

Status NtxCheck::walk_tree() {
  if (!file_.valid(file_.header.root)) return file_.fault("root page outside the file");
  if (walked_in_parts()) return Status::ok();
  if (parts_started_) {
    // Whatever the parts met is told again, exactly, by one walk.
    std::fill(file_.use.begin(), file_.use.end(), unused);
    if (file_.options.restart) file_.options.restart();
  }
  return walk_whole();
}

Status NtxCheck::walk_free_chain() {
  Page head{};
  PageReader reader(file_.fd, file_.size, file_.name);
  for (uint32_t off = file_.header.free; off != 0;) {
    if (!file_.valid(off)) return file_.fault("free page offset " + std::to_string(off) + " outside the file");
    uint8_t& use = file_.use[off / kNtxPageSize];
    if (use == tree) return file_.fault("free page " + std::to_string(off) + " is in the tree");
    if (use == free_chain) return file_.fault("free chain has a cycle");
    use = free_chain;
    ++report.free_pages;
    if (Status s = reader.read(off, head); !s) return s;
    off = ntx_next_free(std::span<const uint8_t>(head.data(), head.size()));
  }
  return Status::ok();
}

// The orphan count, then, when asked, the entries against the expected set.
Status NtxCheck::finish_report() {
  for (uint32_t p = 1; p < file_.pages; ++p) {
    if (file_.use[p] == unused) ++report.orphan_pages;
  }
  if (report.orphan_pages > 0 && !file_.options.allow_orphans) {
    return file_.fault(std::to_string(report.orphan_pages) + " pages neither in the tree nor free");
  }
  if (file_.options.expected) return compare_expected();
  return Status::ok();
}

Status NtxCheck::compare_expected() const {
  std::vector<IndexEntry> want = *file_.options.expected;
  for (IndexEntry& e : want) e.key.resize(file_.geometry.key_size, ' ');
  std::sort(want.begin(), want.end(), entry_less);
  if (want == seen_) return Status::ok();
  size_t i = 0;
  while (i < want.size() && i < seen_.size() && want[i] == seen_[i]) ++i;
  std::string where =
      i < want.size()
          ? "expected \"" + want[i].key + "\" record " + std::to_string(want[i].recno)
          : "unexpected \"" + seen_[i].key + "\" record " + std::to_string(seen_[i].recno);
  return file_.fault("entries differ from the expected set: " + where);
}

}  // namespace

Result<NtxReport> verify_ntx(const std::filesystem::path& file, const NtxVerifyOptions& options) {
  const std::string name = file.string();
  auto opened = file_io::open_for_reading(file);
  if (!opened) return opened.status();
  const int fd = opened->get();
  auto layout = check_header(fd, file, name);
  if (!layout) return layout.status();
  NtxCheck check(fd, *layout, name, options);
  if (Status s = check.walk_tree(); !s) return s;
  if (Status s = check.walk_free_chain(); !s) return s;
  if (Status s = check.finish_report(); !s) return s;
  return std::move(check.report);
}

}  // namespace varn::db
