// The sorted bulk build of an NTX index: the keys sorted (spilling to
// temporary runs when they outgrow memory), the tree written bottom up into
// a temporary file beside the index, and that file put in place whole.
#include "platform/db/ntx_index.h"

#include <array>
#include <cstring>

#include "platform/db/ntx_header.h"
#include "platform/db/ntx_key_sorter.h"
#include "platform/db/ntx_tree_writer.h"
#include "platform/files/file_io.h"
#include "platform/files/temp_file.h"

namespace varn::db {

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
  std::array<uint8_t, kNtxPageSize> bytes;
  header.encode(bytes);
  s = file_io::write_at(
      fd, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0, tmp);
  if (!s) return s;
  s = placement == Placement::replace ? temp->replace(file) : temp->install_new(file);
  if (!s) return Status::io_error(name, s.os_error(), "cannot put the new index in place",
                                  s.operation());
  return open(file);
}

}  // namespace varn::db
