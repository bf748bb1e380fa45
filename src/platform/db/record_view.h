// RecordView: one record's bytes as stored, with the table's fields, for
// scans and key evaluation that must not build a Value per field.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/db/field.h"

namespace varn::db {

struct FieldLayout {
  FieldSpec spec;
  int offset = 0;  // from the start of the record (the deletion byte is offset 0)
};

class RecordView {
 public:
  RecordView(std::string_view bytes, const std::vector<FieldLayout>& fields, uint32_t recno)
      : bytes_(bytes), fields_(&fields), recno_(recno) {}

  uint32_t recno() const { return recno_; }
  bool deleted() const { return !bytes_.empty() && bytes_[0] == '*'; }
  // Pre: 0 <= field < field_count().
  std::string_view raw(int field) const {
    const FieldLayout& f = (*fields_)[field];
    return bytes_.substr(f.offset, f.spec.length);
  }
  int field_count() const { return static_cast<int>(fields_->size()); }
  const std::vector<FieldLayout>& fields() const { return *fields_; }
  std::string_view bytes() const { return bytes_; }

 private:
  std::string_view bytes_;
  const std::vector<FieldLayout>* fields_;
  uint32_t recno_;
};

}  // namespace varn::db
