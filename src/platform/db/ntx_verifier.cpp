#include "platform/db/ntx_verifier.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/key_bytes_order.h"
#include "platform/db/ntx_page.h"
#include "platform/files/file_io.h"

namespace varn::db {

namespace {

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

// One check of a file whose header passed: the tree walk, then the free
// chain, then the rest of the report. Each step returns the first fault it
// finds; report holds what they counted.
class NtxCheck {
 public:
  NtxCheck(int fd, const NtxLayout& layout, const std::string& name,
           const NtxVerifyOptions& options)
      : name_(name),
        options_(options),
        header_(layout.header),
        geometry_(NtxGeometry::of(layout.header)),
        pages_(layout.pages),
        key_size_(static_cast<size_t>(geometry_.key_size)),
        use_(layout.pages, unused),
        reader_(fd, layout.size, name) {
    report.header = layout.header;
  }

  Status walk_tree();
  Status walk_free_chain();
  Status finish_report();

  NtxReport report;

 private:
  enum Use : uint8_t { unused, tree, free_chain };

  // Each frame keeps its page's bytes: a page is read once however many
  // children it leads to.
  struct Frame {
    // The bytes are left unset: the read fills them.
    Frame(uint32_t at, int level) : off(at), depth(level) {}
    uint32_t off;
    int depth;
    int next = 0;
    Page bytes;
  };

  Status fault(const std::string& what) const { return Status::corruption(what, name_); }
  bool valid(uint32_t off) const {
    return off >= kNtxPageSize && off % kNtxPageSize == 0 && off / kNtxPageSize < pages_;
  }
  // False when the entry is out of order (failure_ says so). No Status is
  // made for an entry that is in order: this runs for every entry.
  bool emit(const NtxPageView& v, int i, uint32_t off);
  void keep_previous() {
    if (previous_ == previous_key_.data()) return;
    std::memcpy(previous_key_.data(), previous_, key_size_);
    previous_ = previous_key_.data();
  }
  Status push(uint32_t off, int depth) {
    keep_previous();
    stack_.emplace_back(off, depth);
    return reader_.read(off, stack_.back().bytes);
  }
  // The checks a page gets on its first visit, before it is trusted.
  Status check_page(const Frame& f);
  Status compare_expected() const;

  const std::string& name_;
  const NtxVerifyOptions& options_;
  const NtxHeader& header_;
  const NtxGeometry geometry_;
  const uint32_t pages_;
  const size_t key_size_;
  std::vector<uint8_t> use_;
  PageReader reader_;
  std::vector<Frame> stack_;
  std::vector<IndexEntry> seen_;
  // The previous entry's key: in its page while that page is being emitted
  // (previous_ points there), copied into previous_key_ before the walk
  // moves to another page, whose read may reuse the bytes.
  std::array<char, kNtxMaxKeySize> previous_key_{};
  const char* previous_ = previous_key_.data();
  uint32_t previous_recno_ = 0;
  bool any_ = false;
  Status failure_;
};

inline bool NtxCheck::emit(const NtxPageView& v, int i, uint32_t off) {
  const std::string_view key = v.key(i);
  const uint32_t recno = v.recno(i);
  if (any_) {
    const int c = compare_key_bytes(previous_, key.data(), key_size_);
    if (c > 0 || (c == 0 && previous_recno_ >= recno)) {
      failure_ = fault("entries out of order at page " + std::to_string(off) + " item " +
                       std::to_string(i));
      return false;
    }
  }
  ++report.entries;
  if (options_.expected) seen_.push_back({std::string(key), recno});
  if (options_.visit) options_.visit(key, recno);
  previous_ = key.data();
  previous_recno_ = recno;
  any_ = true;
  return true;
}

Status NtxCheck::check_page(const Frame& f) {
  const std::span<const uint8_t> bytes(f.bytes.data(), f.bytes.size());
  auto view = NtxPageView::decode(bytes, geometry_);
  if (!view) return fault(view.status().message() + " at page " + std::to_string(f.off));
  const NtxPageView& v = *view;
  const bool root = f.off == header_.root;
  if (!root && v.count() < header_.half) {
    return fault("page " + std::to_string(f.off) + " holds " + std::to_string(v.count()) +
                 " items, fewer than half " + std::to_string(header_.half));
  }
  if (root && !v.leaf() && v.count() == 0) return fault("interior root without items");
  ++report.node_pages;
  report.depth = std::max(report.depth, f.depth);
  return Status::ok();
}

Status NtxCheck::walk_tree() {
  if (!valid(header_.root)) return fault("root page outside the file");
  stack_.reserve(32);
  use_[header_.root / kNtxPageSize] = tree;
  if (Status s = push(header_.root, 1); !s) return s;
  int leaf_depth = 0;
  while (!stack_.empty()) {
    Frame& f = stack_.back();
    const std::span<const uint8_t> bytes(f.bytes.data(), f.bytes.size());
    // A page is trusted only once decode checked it, on its first visit: its
    // offsets may point anywhere before that.
    if (f.next == 0) {
      if (Status s = check_page(f); !s) return s;
    }
    const NtxPageView v = NtxPageView::trusted(bytes, geometry_);
    if (v.leaf()) {
      if (leaf_depth == 0) leaf_depth = f.depth;
      if (f.depth != leaf_depth) {
        return fault("leaf page " + std::to_string(f.off) + " at depth " + std::to_string(f.depth) +
                     ", others at " + std::to_string(leaf_depth));
      }
      for (int i = 0; i < v.count(); ++i)
        if (!emit(v, i, f.off)) return failure_;
      keep_previous();
      stack_.pop_back();
      continue;
    }
    if (f.next > v.count()) {
      stack_.pop_back();
      continue;
    }
    if (f.next > 0 && !emit(v, f.next - 1, f.off)) return failure_;
    const uint32_t child = v.child(f.next);
    const int depth = f.depth + 1;
    ++f.next;  // f and v are not used past the push below
    if (!valid(child)) {
      return fault("child page offset " + std::to_string(child) + " outside the file");
    }
    if (use_[child / kNtxPageSize] != unused) {
      return fault("page " + std::to_string(child) + " reached twice (a cycle or a shared page)");
    }
    use_[child / kNtxPageSize] = tree;
    if (Status s = push(child, depth); !s) return s;
  }
  return Status::ok();
}

Status NtxCheck::walk_free_chain() {
  Page head{};
  for (uint32_t off = header_.free; off != 0;) {
    if (!valid(off)) return fault("free page offset " + std::to_string(off) + " outside the file");
    if (use_[off / kNtxPageSize] == tree) {
      return fault("free page " + std::to_string(off) + " is in the tree");
    }
    if (use_[off / kNtxPageSize] == free_chain) return fault("free chain has a cycle");
    use_[off / kNtxPageSize] = free_chain;
    ++report.free_pages;
    if (Status s = reader_.read(off, head); !s) return s;
    off = ntx_next_free(std::span<const uint8_t>(head.data(), head.size()));
  }
  return Status::ok();
}

// The orphan count, then, when asked, the entries against the expected set.
Status NtxCheck::finish_report() {
  for (uint32_t p = 1; p < pages_; ++p) {
    if (use_[p] == unused) ++report.orphan_pages;
  }
  if (report.orphan_pages > 0 && !options_.allow_orphans) {
    return fault(std::to_string(report.orphan_pages) + " pages neither in the tree nor free");
  }
  if (options_.expected) return compare_expected();
  return Status::ok();
}

Status NtxCheck::compare_expected() const {
  std::vector<IndexEntry> want = *options_.expected;
  for (IndexEntry& e : want) e.key.resize(geometry_.key_size, ' ');
  std::sort(want.begin(), want.end(), entry_less);
  if (want == seen_) return Status::ok();
  size_t i = 0;
  while (i < want.size() && i < seen_.size() && want[i] == seen_[i]) ++i;
  std::string where =
      i < want.size()
          ? "expected \"" + want[i].key + "\" record " + std::to_string(want[i].recno)
          : "unexpected \"" + seen_[i].key + "\" record " + std::to_string(seen_[i].recno);
  return fault("entries differ from the expected set: " + where);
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
