#include "platform/db/ntx_verifier.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/db/ntx_header.h"
#include "platform/db/ntx_page.h"

namespace varn::db {

namespace {

bool entry_less(const IndexEntry& a, const IndexEntry& b) {
  const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.key.size(), b.key.size()));
  if (c != 0) return c < 0;
  if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
  return a.recno < b.recno;
}

}  // namespace

Result<NtxReport> verify_ntx(const std::filesystem::path& file, const NtxVerifyOptions& options) {
  const std::string name = file.string();
  auto fault = [&](const std::string& what) { return Status::corruption(what, name); };
  std::ifstream in(file, std::ios::binary);
  if (!in) return Status::not_found(name);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
  auto header = NtxHeader::decode(bytes);
  if (!header) return fault(header.status().message());
  if (bytes.size() % kNtxPageSize != 0) return fault("file is not a whole number of pages");
  const uint32_t pages = static_cast<uint32_t>(bytes.size() / kNtxPageSize);
  const NtxGeometry geometry = NtxGeometry::of(*header);
  auto span_of = [&](uint32_t off) {
    return std::span<const uint8_t>(bytes.data() + off, kNtxPageSize);
  };
  auto valid = [&](uint32_t off) {
    return off >= kNtxPageSize && off % kNtxPageSize == 0 && off / kNtxPageSize < pages;
  };
  enum Use : uint8_t { unused, tree, free_chain };
  std::vector<uint8_t> use(pages, unused);

  NtxReport report;
  std::vector<IndexEntry> seen;
  IndexEntry previous;
  bool any = false;
  auto emit = [&](const NtxPageView& v, int i, uint32_t off) -> Status {
    IndexEntry e{std::string(v.key(i)), v.recno(i)};
    if (any && !entry_less(previous, e)) {
      return fault("entries out of order at page " + std::to_string(off) + " item " +
                   std::to_string(i));
    }
    ++report.entries;
    if (options.expected) seen.push_back(e);
    previous = std::move(e);
    any = true;
    return Status::ok();
  };

  struct Frame {
    uint32_t off;
    int depth;
    int next;
  };
  if (!valid(header->root)) return fault("root page outside the file");
  std::vector<Frame> stack{{header->root, 1, 0}};
  use[header->root / kNtxPageSize] = tree;
  int leaf_depth = 0;
  while (!stack.empty()) {
    Frame& f = stack.back();
    auto view = NtxPageView::decode(span_of(f.off), geometry);
    if (!view) return fault(view.status().message() + " at page " + std::to_string(f.off));
    const NtxPageView& v = *view;
    if (f.next == 0) {
      const bool root = f.off == header->root;
      if (!root && v.count() < header->half) {
        return fault("page " + std::to_string(f.off) + " holds " + std::to_string(v.count()) +
                     " items, fewer than half " + std::to_string(header->half));
      }
      if (root && !v.leaf() && v.count() == 0) return fault("interior root without items");
      ++report.node_pages;
      report.depth = std::max(report.depth, f.depth);
    }
    if (v.leaf()) {
      if (leaf_depth == 0) leaf_depth = f.depth;
      if (f.depth != leaf_depth) {
        return fault("leaf page " + std::to_string(f.off) + " at depth " +
                     std::to_string(f.depth) + ", others at " + std::to_string(leaf_depth));
      }
      for (int i = 0; i < v.count(); ++i) {
        Status s = emit(v, i, f.off);
        if (!s) return s;
      }
      stack.pop_back();
      continue;
    }
    if (f.next > v.count()) {
      stack.pop_back();
      continue;
    }
    if (f.next > 0) {
      Status s = emit(v, f.next - 1, f.off);
      if (!s) return s;
    }
    const uint32_t child = v.child(f.next);
    const int depth = f.depth + 1;
    ++f.next;  // f is not used past the push below
    if (!valid(child)) return fault("child page offset " + std::to_string(child) + " outside the file");
    if (use[child / kNtxPageSize] != unused) {
      return fault("page " + std::to_string(child) + " reached twice (a cycle or a shared page)");
    }
    use[child / kNtxPageSize] = tree;
    stack.push_back({child, depth, 0});
  }

  for (uint32_t off = header->free; off != 0;) {
    if (!valid(off)) return fault("free page offset " + std::to_string(off) + " outside the file");
    if (use[off / kNtxPageSize] == tree) {
      return fault("free page " + std::to_string(off) + " is in the tree");
    }
    if (use[off / kNtxPageSize] == free_chain) return fault("free chain has a cycle");
    use[off / kNtxPageSize] = free_chain;
    ++report.free_pages;
    off = ntx_next_free(span_of(off));
  }
  for (uint32_t p = 1; p < pages; ++p) {
    if (use[p] == unused) ++report.orphan_pages;
  }
  if (report.orphan_pages > 0 && !options.allow_orphans) {
    return fault(std::to_string(report.orphan_pages) + " pages neither in the tree nor free");
  }

  if (options.expected) {
    std::vector<IndexEntry> want = *options.expected;
    for (IndexEntry& e : want) e.key.resize(geometry.key_size, ' ');
    std::sort(want.begin(), want.end(), entry_less);
    if (want != seen) {
      size_t i = 0;
      while (i < want.size() && i < seen.size() && want[i] == seen[i]) ++i;
      std::string where = i < want.size() ? "expected \"" + want[i].key + "\" record " +
                                                std::to_string(want[i].recno)
                                          : "unexpected \"" + seen[i].key + "\" record " +
                                                std::to_string(seen[i].recno);
      return fault("entries differ from the expected set: " + where);
    }
  }
  return report;
}

}  // namespace varn::db
