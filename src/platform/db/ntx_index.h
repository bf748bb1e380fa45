// NtxIndex: one NTX index file (docs/formats.md, "NTX index"): a B-tree of
// fixed-size keys with record numbers, in 1024-byte pages, shared between
// stations under the index lock.
//
// Positions in the index are (key, record number) pairs, never page
// addresses, so a position stays meaningful when another station changes
// the tree: next() and prev() find the neighbour of a pair afresh.
// Every read of a path and every change takes the index lock, reads the
// header again and drops cached pages when the update counter moved.
//
// Failures: corruption for a file whose header or pages are inconsistent
// (the caller raises "index file corrupted"); walks are bounded by the file's
// size, so a damaged file never hangs them. io_error for the system.
// Not for use from more than one thread at once.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/errors/result.h"

namespace varn::db {

struct IndexEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};

class NtxIndex {
 public:
  struct Layout {
    std::string expression;  // stored at byte 22, at most 255 bytes
    int key_size = 0;
    int decimals = 0;
    bool unique = false;
  };
  // Yields the keys of records 1..n in record order: returns false when done.
  using KeySource = std::function<bool(std::string& key, uint32_t& recno)>;

  // How a built index takes its name: over an index already there, or only
  // where none is (another station's stands, and build answers EEXIST).
  enum class Placement { replace, only_if_missing };

  // Builds a new index file from all keys at once (sorted bulk build), written
  // under a temporary name and renamed into place. Keys are blank-padded or
  // cut to key_size. Memory stays bounded (a few MB) however many keys come:
  // sorted runs go to one temporary file in the index's directory (a
  // TempFile, removed when the build ends; NtxKeySorter).
  // In a unique index only the first record of each key is kept.
  // Pre: 1 <= key_size <= 330, expression at most 255 bytes (else invalid).
  static Result<std::unique_ptr<NtxIndex>> build(const std::filesystem::path& file,
                                                 const Layout& layout, const KeySource& keys,
                                                 Placement placement = Placement::replace);
  // Opens an existing index file; the header is checked (signature, sizes).
  static Result<std::unique_ptr<NtxIndex>> open(const std::filesystem::path& file);
  ~NtxIndex();

  const Layout& layout() const { return layout_; }
  const std::filesystem::path& file() const { return file_; }

  // The first entry whose key is >= key (compared over the key's length when
  // it is shorter than key_size: a partial key), or nullopt.
  Result<std::optional<IndexEntry>> seek(std::string_view key);
  Result<std::optional<IndexEntry>> first();
  Result<std::optional<IndexEntry>> last();
  Result<std::optional<IndexEntry>> next(const IndexEntry& at);
  Result<std::optional<IndexEntry>> prev(const IndexEntry& at);

  // Adds the entry (its key blank-padded or cut to key_size). An entry that
  // stands already, or in a unique index any entry of the same key, adds
  // nothing and moves no counter.
  // Changes are refused (invalid) for signatures other than 3 and 6, and
  // (io_error) when the file could only be opened for reading.
  Status insert(const IndexEntry& entry);
  // Removes the entry; not_found when it is not in the index.
  Status remove(const IndexEntry& entry);
  // Flushes written pages to disk (COMMIT).
  Status sync();

 private:
  NtxIndex() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  Layout layout_;
  std::filesystem::path file_;
};

}  // namespace varn::db
