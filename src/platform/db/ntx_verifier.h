// verify_ntx: checks a whole NTX index file, for tests and crash tests.
//
// Sound means: the header decodes; the file is whole pages; the tree from
// the root reaches every node page once (no cycles, no page shared); every
// page decodes (N <= M, offsets inside the page, children all 0 in a leaf
// and all page offsets in a node); all leaves lie at one depth; the in-order
// walk is strictly ascending by key, then record number; every non-root
// page holds at least the header's half page, and an interior root at least
// one item; the free chain stays inside the file, has no cycle and shares no
// page with the tree; and, unless allowed, no page is in neither.
// Optionally the entries must be exactly an expected set.
//
// The first fault found is a corruption Status naming it; the file is only
// read, without the index lock (no station may change it meanwhile). Pages
// are read in runs of 64 through a small cache: memory stays a few bytes a
// page however large the file (and a few runs for each part of a walk in
// parts).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/db/ntx_header.h"
#include "platform/db/ntx_index.h"
#include "platform/errors/result.h"

namespace varn::db {

struct NtxVerifyOptions {
  // Pages neither in the tree nor on the free chain (a change cut off by a
  // crash may leave some) are allowed.
  bool allow_orphans = false;
  // When set, the entries must be exactly these, in any order. Borrowed.
  const std::vector<IndexEntry>* expected = nullptr;
  // When set, called with every entry (the key as stored, key size bytes)
  // and the part of the walk it lies in: each part's entries in index
  // order, part 0's first, then part 1's, and so on.
  std::function<void(unsigned part, std::string_view key, uint32_t recno)> visit;
  // Up to this many parts are walked side by side, each in a thread of its
  // own (visit is called from them): the root's subtrees, shared out. A
  // walk in parts that meets a fault is done again as one walk, for the
  // exact first fault; restart is called before it (visit then sees the
  // entries again, all in part 0).
  unsigned parts = 1;
  std::function<void()> restart;
};

struct NtxReport {
  uint64_t entries = 0;
  int depth = 0;  // levels, 1 for a lone root leaf
  uint32_t node_pages = 0;
  uint32_t free_pages = 0;
  uint32_t orphan_pages = 0;
  unsigned parts = 1;  // how many parts the entries were walked in
  NtxHeader header;
};

Result<NtxReport> verify_ntx(const std::filesystem::path& file, const NtxVerifyOptions& options = {});

}  // namespace varn::db
