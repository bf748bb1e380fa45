/*
 * Translates between the stored bytes of a table header and DbfHeader, in both directions. Reading
 * goes through decode_fixed for the lengths and then decode for the descriptors, with
 * check_file_size as a separate step once the file's size is known. Writing expects validate to
 * have passed before encode, which does no checks of its own. Reading is more lenient than
 * validate, so a table that decodes may still have a field list that validate refuses.
 */
#include "platform/db/dbf_header.h"

#include <cstring>
#include <set>

#include "platform/db/byte_order.h"
#include "platform/values/ascii_text.h"

namespace varn::db {

namespace {

std::string num(uint64_t v) { return std::to_string(v); }

bool valid_type(char t) { return t == 'C' || t == 'D' || t == 'N' || t == 'L' || t == 'M'; }

}  // namespace

// Goes by the field descriptors; the version byte is not consulted.
bool DbfHeader::has_memo_fields() const {
  for (const auto& f : fields)
    if (f.spec.type == FieldType::memo) return true;
  return false;
}

Result<DbfHeader> DbfHeader::decode_fixed(std::string_view bytes) {
  if (bytes.size() < kFixedSize)
    return Status::corruption("table header cut short: " + num(bytes.size()) + " of 32 bytes");
  DbfHeader h;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  h.version = b[0];
  // Year byte: written as year - 1900; older writers put the last two digits.
  h.year = b[1] < 80 ? 2000 + b[1] : 1900 + b[1];
  h.month = b[2];
  h.day = b[3];
  h.record_count = get_u32(bytes.data() + 4);
  h.header_length = get_u16(bytes.data() + 8);
  h.record_length = get_u16(bytes.data() + 10);
  return h;
}

Result<DbfHeader> DbfHeader::decode(std::string_view bytes) {
  auto fixed = decode_fixed(bytes);
  if (!fixed) return fixed.status();
  DbfHeader h = std::move(fixed.value());
  const size_t hl = h.header_length;
  // The smallest header accepted is 64 bytes, the fixed part and one descriptor. The terminator is
  // not counted, since a header may lack it.
  if (hl < kFixedSize + kDescriptorSize)
    return Status::corruption("header length " + num(hl) + " too small for the field descriptors");
  if (bytes.size() < hl)
    return Status::corruption("table header cut short: " + num(bytes.size()) + " of " + num(hl) +
                              " bytes");
  size_t pos = kFixedSize;
  int offset = 1;  // after the deletion byte
  // Reading bytes[pos] stays in range because bytes was checked above to hold at least hl bytes.
  while (pos < hl && bytes[pos] != kTerminator) {
    if (pos + kDescriptorSize > hl)
      return Status::corruption("field descriptors do not end inside the header (descriptor at " +
                                num(pos) + ", header length " + num(hl) + ")");
    const char* d = bytes.data() + pos;
    FieldLayout f;
    size_t name_len = 0;
    while (name_len < 11 && d[name_len] != '\0') ++name_len;
    f.spec.name.assign(d, name_len);
    // Names are folded to upper case here, while validate accepts only names already in upper
    // case.
    for (char& c : f.spec.name) c = ascii_upper(c);
    const char type = d[11];
    // Read as unsigned, since a length above 127 would turn negative where char is signed.
    const int len = static_cast<unsigned char>(d[16]);
    const int dec = static_cast<unsigned char>(d[17]);
    const std::string which = "field " + num(h.fields.size() + 1);
    if (!valid_type(type))
      return Status::corruption(which + " has an unknown type (" +
                                num(static_cast<unsigned char>(type)) + ")");
    f.spec.type = static_cast<FieldType>(type);
    f.spec.length = len;
    f.spec.decimals = 0;
    switch (f.spec.type) {
      // For example, length byte 44 with decimals byte 1 is taken as 300 if the record has room
      // for 300 bytes from this offset; otherwise the length stays 44 and the decimals byte is
      // ignored.
      case FieldType::character:
        // Some writers keep the high byte of a long C field's length in the
        // decimals byte; take it so when the longer field fits the record.
        if (dec != 0 && offset + len + 256 * dec <= h.record_length) f.spec.length = len + 256 * dec;
        break;
      case FieldType::numeric:
        if (dec != 0 && dec >= len) return Status::corruption(which + " has more decimals than digits");
        f.spec.decimals = dec;
        break;
      case FieldType::date:
        if (len != 8) return Status::corruption(which + ": a date field of length " + num(len));
        break;
      case FieldType::logical:
        if (len != 1) return Status::corruption(which + ": a logical field of length " + num(len));
        break;
      case FieldType::memo:
        if (len != 10) return Status::corruption(which + ": a memo field of length " + num(len));
        break;
    }
    // Tested after the switch because a character field may have a length byte of 0 and still be
    // valid: with decimals byte 1 its length is 256.
    if (f.spec.length == 0) return Status::corruption(which + " has length 0");
    f.offset = offset;
    offset += f.spec.length;
    h.fields.push_back(std::move(f));
    pos += kDescriptorSize;
  }
  // No terminator inside the header: normal when the descriptors fill it
  // exactly, but a terminator just past it means the length was set short.
  if (pos == hl && bytes.size() > hl && bytes[hl] == kTerminator)
    return Status::corruption("header length " + num(hl) + " too small for the field descriptors");
  if (h.fields.empty()) return Status::corruption("the table has no fields");
  // offset has now summed the deletion byte and all fields, so fields of 10 and 8 bytes require a
  // record length of 19. A mismatch would put every record after the first at the wrong place.
  if (offset != h.record_length)
    return Status::corruption("record length " + num(h.record_length) +
                              " disagrees with the fields (" + num(offset) + ")");
  return h;
}

Status DbfHeader::check_file_size(uint64_t file_size) const {
  // The product is taken in 64 bits, as a 32-bit count times the record length can overflow 32
  // bits. Extra bytes after the last record, such as the end-of-file mark, are accepted.
  const uint64_t needed = header_length + static_cast<uint64_t>(record_count) * record_length;
  if (needed > file_size)
    return Status::corruption("record count " + num(record_count) + " needs " + num(needed) +
                              " bytes; the file holds " + num(file_size));
  return Status::ok();
}

Status DbfHeader::validate(const std::vector<FieldSpec>& fields) {
  if (fields.empty()) return Status::invalid("no fields");
  if (fields.size() > static_cast<size_t>(kMaxFields)) return Status::invalid("more than 128 fields");
  std::set<std::string> names;
  int record = 1;
  for (const auto& f : fields) {
    const std::string& n = f.name;
    // The emptiness test comes first so that n[0] is read only when there is a character. Ten is
    // the limit because the 11-byte slot also needs its NUL.
    bool ok = !n.empty() && n.size() <= 10 && n[0] >= 'A' && n[0] <= 'Z';
    for (char c : n) ok = ok && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_');
    if (!ok) return Status::invalid("field name \"" + n + "\"");
    if (!names.insert(n).second) return Status::invalid("field " + n + " twice");
    bool len_ok = true;
    switch (f.type) {
      case FieldType::character: len_ok = f.length >= 1 && f.length <= 254 && f.decimals == 0; break;
      case FieldType::numeric:
        // Decimals leave room for the point and one digit before it: length 5 allows up to 3
        // decimals, and lengths 1 and 2 allow none.
        len_ok = f.length >= 1 && f.length <= 19 && f.decimals >= 0 &&
                 (f.decimals == 0 || f.decimals <= f.length - 2);
        break;
      case FieldType::date: len_ok = f.length == 8 && f.decimals == 0; break;
      case FieldType::logical: len_ok = f.length == 1 && f.decimals == 0; break;
      case FieldType::memo: len_ok = f.length == 10 && f.decimals == 0; break;
      default: return Status::invalid("field " + n + ": unknown type");
    }
    if (!len_ok) return Status::invalid("field " + n + ": length " + num(f.length) + "," + num(f.decimals));
    record += f.length;
  }
  if (record > kMaxRecordLength) return Status::invalid("record length " + num(record) + " over 4000");
  return Status::ok();
}

void DbfHeader::encode_date(char* out, Date updated) {
  // The year 2026 is stored as 126, which decode_fixed reads back as 2026 because it is not below
  // 80.
  out[0] = static_cast<char>(updated.year() - 1900);
  out[1] = static_cast<char>(updated.month());
  out[2] = static_cast<char>(updated.day());
}

std::string DbfHeader::encode(const std::vector<FieldSpec>& fields, Date updated,
                              uint32_t record_count) {
  // The last 2 bytes are the terminator and a zero: three fields give 32 + 96 + 2 = 130, with the
  // terminator at offset 128.
  const size_t hl = kFixedSize + kDescriptorSize * fields.size() + 2;
  std::string out(hl, '\0');
  bool memo = false;
  int record = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    char* d = out.data() + kFixedSize + kDescriptorSize * i;
    // At most 10 bytes are copied into the 11-byte slot, so the zero fill of out always leaves a
    // closing NUL.
    std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
    d[11] = static_cast<char>(f.type);
    d[16] = static_cast<char>(f.length);
    // Zero for every type but numeric; in a character field decode could take this byte as part of
    // the length.
    d[17] = static_cast<char>(f.type == FieldType::numeric ? f.decimals : 0);
    memo = memo || f.type == FieldType::memo;
    record += f.length;
  }
  out[0] = static_cast<char>(memo ? kVersionMemo : kVersionPlain);
  encode_date(out.data() + 1, updated);
  put_u32(out.data() + 4, record_count);
  put_u16(out.data() + 8, static_cast<uint16_t>(hl));
  // The narrowing loses nothing for a validated list, whose record length is at most 4000.
  put_u16(out.data() + 10, static_cast<uint16_t>(record));
  out[hl - 2] = kTerminator;
  return out;
}

std::vector<FieldLayout> DbfHeader::layout(const std::vector<FieldSpec>& fields) {
  std::vector<FieldLayout> out;
  // Starts at 1 to skip the deletion byte, as decode does, so fields of 10 and 8 bytes get offsets
  // 1 and 11.
  int offset = 1;
  for (const auto& f : fields) {
    out.push_back({f, offset});
    offset += f.length;
  }
  return out;
}

}  // namespace varn::db
