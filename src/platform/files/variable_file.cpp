/*
 * Turns the bytes of a variable file into a list of named values and back, and finds the entry in
 * which a given byte lies. The decoder and entry_start walk from the front with the same end test,
 * and each step needs the size of the value just passed, so an entry of unknown size stops the
 * walk. decode_variable_file keeps the entries before the damage, while decode_variables wraps it
 * and returns only the error. The header constants are shared by reader and writer, so a change to
 * one changes both.
 */
#include "platform/files/variable_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>

#include "platform/values/ascii_text.h"

namespace varn {
namespace {

constexpr size_t kHeaderSize = kEntryHeaderSize;
constexpr size_t kLongestName = 10;
constexpr size_t kTypeOffset = kEntryTypeOffset;
constexpr size_t kLowOffset = 16;   // text: length + 1, low byte; number: width
constexpr size_t kHighOffset = 17;  // text: length + 1, high byte; number: decimals
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kTypeMark = 0x80;
// The length field holds length + 1 in 16 bits: 65534 characters give 65535, the largest value
// that fits.
constexpr size_t kLongestText = 0xFFFF - 1;
constexpr double kLatestJulian = 1e9;

// Built from the last byte down by shifts, so the result does not depend on the host's byte order,
// and p needs no alignment.
double get_double(const uint8_t* p) {
  uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void put_double(std::vector<uint8_t>& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// The size of the value that follows an entry header, by its type; nothing
// for a type whose size cannot be known.
std::optional<size_t> value_size(const uint8_t* header) {
  // The mark bit is masked off, so a type byte is accepted with or without it.
  switch (header[kTypeOffset] & ~kTypeMark) {
    // The size counts the closing NUL: low 2Dh and high 01h give 45 + 256 = 301 bytes for 300
    // characters.
    case 'C': return static_cast<size_t>(header[kLowOffset] | header[kHighOffset] << 8);
    case 'N': case 'D': return 8;
    case 'L': return 1;
    default: return std::nullopt;
  }
}

// Whether the entries end at pos: fewer bytes than a header left, or the
// end mark. A 1Ah that begins a whole entry (a header of a known type whose
// value fits) is the first byte of that entry's name, not the end mark: an
// entry of an odd name is read (and passed over) like any other.
bool entries_end_at(std::span<const uint8_t> bytes, size_t pos) {
  // Must come first: it guarantees a whole header for the reads below and keeps the last
  // subtraction from wrapping. pos must not exceed the size.
  if (bytes.size() - pos < kHeaderSize) return true;
  if (bytes[pos] != kEndOfFile) return false;
  const std::optional<size_t> size = value_size(bytes.data() + pos);
  return !size || *size > bytes.size() - pos - kHeaderSize;
}

}  // namespace

Result<std::vector<MemoryVariable>> decode_variables(std::span<const uint8_t> bytes) {
  VariableFile file = decode_variable_file(bytes);
  if (!file.damage) return file.damage;
  return std::move(file.entries);
}

VariableFile decode_variable_file(std::span<const uint8_t> bytes) {
  VariableFile file;
  std::vector<MemoryVariable>& variables = file.entries;
  size_t pos = 0;
  while (!entries_end_at(bytes, pos)) {
    const uint8_t* header = bytes.data() + pos;
    MemoryVariable v;
    for (size_t i = 0; i < kLongestName && header[i] != 0 && header[i] != ' '; ++i)
      v.name += ascii_upper(static_cast<char>(header[i]));
    v.type = static_cast<char>(header[kTypeOffset] & ~kTypeMark);
    const size_t low = header[kLowOffset], high = header[kHighOffset];
    pos += kHeaderSize;
    const size_t left = bytes.size() - pos;
    const uint8_t* value = bytes.data() + pos;
    auto past_end = [&](size_t size) {
      file.damage =
          Status::corruption("variable " + v.name + ": value of " + std::to_string(size) +
                             " bytes runs past the end (" + std::to_string(left) + " left)");
      return file;
    };
    switch (v.type) {
      case 'C': {
        const size_t size = low | high << 8;
        if (size > left) return past_end(size);
        // The closing NUL is dropped without being checked; size 0 is tested because size - 1
        // would wrap.
        v.value = std::string(reinterpret_cast<const char*>(value), size == 0 ? 0 : size - 1);
        pos += size;
        break;
      }
      case 'N':
        if (left < 8) return past_end(8);
        v.value = get_double(value);
        v.width = static_cast<int>(low);
        v.decimals = static_cast<int>(high);
        pos += 8;
        break;
      case 'D': {
        if (left < 8) return past_end(8);
        const double julian = get_double(value);
        // Tested before the cast below, since converting a NaN or a double beyond the range of
        // int64_t is undefined behaviour.
        if (!std::isfinite(julian) || std::fabs(julian) > kLatestJulian) {
          file.damage = Status::corruption("variable " + v.name + ": date out of range");
          return file;
        }
        v.value = Date::from_julian(static_cast<int64_t>(julian));
        pos += 8;
        break;
      }
      case 'L':
        if (left < 1) return past_end(1);
        v.value = value[0] != 0;
        pos += 1;
        break;
      default:
        file.damage = Status::corruption("variable " + v.name + ": unknown type " +
                                         std::to_string(header[kTypeOffset]));
        return file;
    }
    variables.push_back(std::move(v));
  }
  return file;
}

size_t entry_start(std::span<const uint8_t> bytes, size_t offset) {
  size_t pos = 0;
  while (!entries_end_at(bytes, pos)) {
    const std::optional<size_t> size = value_size(bytes.data() + pos);
    if (!size) return pos;
    const size_t next = pos + kHeaderSize + *size;
    // An offset in the header or the value belongs to this entry: for a number at 0, next is 32 +
    // 8 = 40, so offset 39 gives 0 and offset 40 goes on. A value that runs past the end also
    // stops here, which keeps pos within the bytes.
    if (offset < next || next > bytes.size()) return pos;
    pos = next;
  }
  return pos;
}

std::vector<uint8_t> encode_variables(const std::vector<MemoryVariable>& variables) {
  std::vector<uint8_t> out;
  for (const MemoryVariable& v : variables) {
    if (std::holds_alternative<std::monostate>(v.value)) continue;
    std::array<uint8_t, kHeaderSize> header{};
    // At most 10 characters, so the NUL after the name always fits.
    for (size_t i = 0; i < v.name.size() && i < kLongestName; ++i)
      header[i] = static_cast<uint8_t>(ascii_upper(v.name[i]));
    header[kTypeOffset] = static_cast<uint8_t>(type_letter(v.value)) | kTypeMark;
    std::vector<uint8_t> value;
    if (const auto* text = std::get_if<std::string>(&v.value)) {
      const size_t length = std::min(text->size(), kLongestText);
      // 300 characters store 301, which is 012Dh: low byte 2Dh, high byte 01h.
      header[kLowOffset] = static_cast<uint8_t>((length + 1) & 0xFF);
      header[kHighOffset] = static_cast<uint8_t>((length + 1) >> 8);
      value.assign(text->begin(), text->begin() + static_cast<std::ptrdiff_t>(length));
      value.push_back(0);
    } else if (const auto* number = std::get_if<double>(&v.value)) {
      // Width and decimals have one byte each, so only 0 to 255 read back unchanged.
      header[kLowOffset] = static_cast<uint8_t>(v.width);
      header[kHighOffset] = static_cast<uint8_t>(v.decimals);
      put_double(value, *number);
    } else if (const auto* date = std::get_if<Date>(&v.value)) {
      header[kLowOffset] = 1;
      put_double(value, static_cast<double>(date->julian()));
    } else {
      header[kLowOffset] = 1;
      value.push_back(std::get<bool>(v.value) ? 1 : 0);
    }
    out.insert(out.end(), header.begin(), header.end());
    out.insert(out.end(), value.begin(), value.end());
  }
  // Written even when there are no entries, so an empty list gives a file of one byte, which
  // decodes to an empty list.
  out.push_back(kEndOfFile);
  return out;
}

}  // namespace varn
