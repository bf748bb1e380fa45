// A DBF table's bytes from outside: the header, its field descriptors and
// every record they say is present, each field decoded and shown.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/db/dbf_header.h"
#include "platform/db/field_codec.h"
#include "platform/db/record_view.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace varn::db;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto header = DbfHeader::decode(bytes);
  if (!header) return 0;
  if (!header->check_file_size(size)) return 0;
  for (uint32_t r = 1; r <= header->record_count; ++r) {
    const RecordView record(bytes.substr(header->record_offset(r), header->record_length),
                            header->fields, r);
    (void)record.deleted();
    for (int f = 0; f < record.field_count(); ++f) {
      const FieldSpec& spec = header->fields[f].spec;
      const std::string_view raw = record.raw(f);
      (void)decode_field(spec, raw);
      (void)display_field(spec, raw);
      if (spec.type == FieldType::memo) (void)decode_memo_block(raw);
    }
  }
  return 0;
}
