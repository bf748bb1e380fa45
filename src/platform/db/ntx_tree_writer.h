// NtxTreeWriter: writes the node pages of a new index from its entries in
// ascending order, bottom-up in one pass. The shape is planned from the
// entry count so that every page holds between M / 2 and M items (the root
// may hold fewer), interior items are real entries, and all leaves are at
// one depth. Pages are written to the file from offset 1024 on; the caller
// writes the header page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/db/ntx_page.h"
#include "platform/errors/result.h"

namespace varn::db {

class NtxTreeWriter {
 public:
  // fd: open for writing, borrowed. name: the file, for statuses.
  NtxTreeWriter(int fd, std::string name, const NtxGeometry& geometry, uint64_t total);

  // Pre: called exactly total times, in ascending (key, recno) order;
  // key points at key_size bytes.
  Status add(const char* key, uint32_t recno);
  // The root page's offset once every entry was added; the pages are on disk.
  Result<uint32_t> finish();

 private:
  struct Level {
    uint64_t pages = 0;  // pages on this level
    uint64_t items = 0;  // items over all of them
    uint64_t page_index = 0;
    int count = 0;       // items on the page being filled
    std::vector<uint8_t> page;
    int planned() const {
      return static_cast<int>(items / pages + (page_index < items % pages ? 1 : 0));
    }
  };
  void reset(Level& level);
  void put_item(Level& level, uint32_t child, uint32_t recno, const char* key);
  Status complete(size_t level);
  Status flush();

  int fd_;
  std::string name_;
  NtxGeometry geometry_;
  std::vector<Level> levels_;
  size_t target_ = 0;           // the level that takes the next entry
  uint32_t pending_child_ = 0;  // the page below the next interior item
  uint64_t next_offset_ = kNtxPageSize;
  std::vector<uint8_t> out_;    // pages not yet written, from out_offset_
  uint64_t out_offset_ = kNtxPageSize;
  uint32_t root_ = 0;
  bool done_ = false;
};

}  // namespace varn::db
