// NtxPageStore: the pages of one NTX index file (docs/formats.md, "NTX
// index"), shared between stations: the index lock, the pages held between
// calls, page allocation from the free chain and the end of the file, and
// the write order of a change. It knows pages, not keys: the tree that the
// pages form is NtxIndex's.
//
// Every read of a path and every change runs between lock() and unlock():
// lock() reads the header's changing bytes afresh and drops the held pages
// when another station (or a failed change of this one) moved them.
// Not for use from more than one thread at once.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/db/ntx_header.h"
#include "platform/db/ntx_page.h"
#include "platform/errors/result.h"
#include "platform/files/owned_fd.h"

namespace varn::db {

// What one change writes (see the write order in ntx_page_store.cpp).
struct NtxChange {
  std::vector<std::pair<uint32_t, NtxNode>> fresh;  // new pages, by their offsets
  uint32_t switch_page = 0;                         // 0: the header's root switches
  NtxNode switch_node;
  uint32_t root = 0;               // the new root when switch_page is 0
  std::vector<uint32_t> released;  // pages the new tree no longer reaches
};

class NtxPageStore {
 public:
  // Opens the file for reading and writing, or for reading only where
  // writing is refused; checks the header (signature, sizes) and takes the
  // lock once to see that the root and free head lie inside the file.
  // not_found when the file is missing.
  static Result<std::unique_ptr<NtxPageStore>> open(const std::filesystem::path& file);
  ~NtxPageStore();
  NtxPageStore(const NtxPageStore&) = delete;
  NtxPageStore& operator=(const NtxPageStore&) = delete;

  const std::string& name() const { return name_; }
  const NtxHeader& header() const { return header_; }  // the fixed fields, as read at open
  const NtxGeometry& geometry() const { return geometry_; }
  bool writable() const { return writable_; }
  Status corrupt(const std::string& what) const { return Status::corruption(what, name_); }

  // The index lock (exclusive, shared on a read-only open), waited for.
  Status lock();
  void unlock();

  // Valid under the lock: the root page and the most pages a path can hold.
  uint32_t root() const { return head_.root; }
  int depth_limit() const;

  // The node page at off, checked when it was read. The view stays valid
  // until the next page is loaded past the cache's size.
  Result<NtxPageView> page(uint32_t off);
  Result<NtxNode> node(uint32_t off);

  // Starts a change under the lock: no page taken yet.
  void begin_change() { taken_.clear(); }
  // A page for the change's new items: the head of the free chain, else the
  // end of the file. Nothing is written: commit() detaches the pages taken
  // from the chain before it writes into them.
  Result<uint32_t> allocate();
  // Writes the change in order. On failure the file holds the old tree or
  // the new one, and the caller calls drop_pages().
  Status commit(NtxChange& change);
  // Forgets the held pages, and the header and size with them, so that the
  // next lock reads everything afresh.
  void drop_pages();

  // Flushes written pages to disk.
  Status sync();

 private:
  using PageBytes = std::array<uint8_t, kNtxPageSize>;

  NtxPageStore() = default;
  Status refresh();
  bool valid_page_offset(uint64_t off) const;
  void hold(uint32_t off, const PageBytes& bytes);
  Status write_node(uint32_t off, const NtxNode& n);
  Status write_head();
  Status write_free(uint32_t off, uint32_t next);

  std::string name_;
  OwnedFd fd_;
  bool writable_ = false;
  NtxHeader header_;
  NtxGeometry geometry_;

  // Read afresh under the lock.
  NtxHeaderHead head_;
  bool head_seen_ = false;
  uint64_t file_size_ = 0;
  bool locked_ = false;

  // Pages held between calls; valid while the header head does not move.
  std::list<std::pair<uint32_t, PageBytes>> lru_;
  std::unordered_map<uint32_t, std::list<std::pair<uint32_t, PageBytes>>::iterator> cache_;

  std::vector<uint32_t> taken_;  // pages the change being made took off the free chain
};

}  // namespace varn::db
