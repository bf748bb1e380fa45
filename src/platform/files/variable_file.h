// Memory-variable files (VARN.DAT): named values one after another, each a
// 32-byte entry header and its value, then one 0x1A.
//
//   offset size  entry header
//        0   11  name in capitals, NUL-ended (at most 10 characters)
//       11    1  type with bit 7 set: C3h text, CEh number, C4h date, CCh logical
//       16    1  text: low byte of length + 1; number: width; date/logical: 1
//       17    1  text: high byte of length + 1; number: decimals; date/logical: 0
//   value: text: the characters and a NUL; number: IEEE double (LE);
//          date: double holding the Julian day (0 empty); logical: 1 byte.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/errors/result.h"
#include "platform/values/value.h"

namespace varn {

struct MemoryVariable {
  std::string name;  // as stored, upper case
  Value value;
  int width = 0, decimals = 0;  // numbers only
  char type = 'C';              // C N D L; another letter when read from elsewhere
};

// Reads entries until the end mark 0x1A or until fewer than 32 bytes remain.
// A 0x1A that begins a whole entry (a known type, a value that fits) is the
// first byte of that entry's name, not the end mark. A length that runs
// past the end of the bytes is corruption, never a crash. The name is the
// header's first bytes up to a NUL or a blank, at most 10, in capitals (so a
// name with no NUL in its 11 bytes is cut to 10). A text of length field n
// is its first n - 1 bytes (n = 0 reads nothing: the empty text). A date
// that is no whole day number a calendar can hold (not finite, or beyond
// 10^9) is corruption. A type letter other than C, N, D and L is corruption
// too: its value's size cannot be known, so nothing after it can be found.
Result<std::vector<MemoryVariable>> decode_variables(std::span<const uint8_t> bytes);

// A file read as far as it is sound: the entries before the first damaged
// one (a corruption decode_variables would report), and that damage (ok
// when there is none).
struct VariableFile {
  std::vector<MemoryVariable> entries;
  Status damage;
};
VariableFile decode_variable_file(std::span<const uint8_t> bytes);

// Byte 11 of an entry header is its type; kUnreadableType is a type byte no
// reader takes, so that an entry carrying it, and everything after it, reads
// as damage (a file being rewritten in place carries it until it is whole).
inline constexpr size_t kEntryTypeOffset = 11;
inline constexpr size_t kEntryHeaderSize = 32;
inline constexpr uint8_t kUnreadableType = 0x80 | '?';
// The offset of the entry that holds byte offset of bytes, walking the
// entries from the start (the end mark's offset, or the size, when offset
// lies at or past the last entry).
size_t entry_start(std::span<const uint8_t> bytes, size_t offset);
// Writes the entries in the order given, then 0x1A. The value's own type
// decides the entry's type (the type member is not consulted); a nil value
// has no stored form and is left out; a text is cut to 65534 characters so
// that its length field holds it; names go in capitals, cut to 10.
std::vector<uint8_t> encode_variables(const std::vector<MemoryVariable>& variables);

}  // namespace varn
