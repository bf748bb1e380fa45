// The checker's text from anywhere: mountinfo lines parse without a crash,
// and whatever bytes the report shows come out as valid UTF-8 without a
// control character (the text report), or as one valid JSON string.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "check/mount_locks.h"
#include "suite/shown_text.h"

namespace {

// True iff text is valid UTF-8 (shortest forms, no surrogates) and, with
// no_controls, holds no C0, DEL or C1 control character.
bool valid(std::string_view text, bool no_controls) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    char32_t scalar = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char d = static_cast<unsigned char>(text[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      scalar = (scalar << 6) | (d & 0x3F);
    }
    if ((n == 3 && scalar < 0x800) || (n == 4 && (scalar < 0x10000 || scalar > 0x10FFFF)) ||
        (scalar >= 0xD800 && scalar <= 0xDFFF))
      return false;
    if (no_controls && (scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F))) return false;
    i += n;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const varn::check::MountEntry& m : varn::check::parse_mountinfo(bytes)) (void)varn::check::local_locks(m);
  if (!valid(varn::printable_text(bytes), true)) std::abort();
  if (!valid(varn::table_text(bytes), true)) std::abort();
  const std::string json = varn::json_string(bytes);
  if (!valid(json, true) || json.size() < 2 || json.front() != '"' || json.back() != '"') std::abort();
  return 0;
}
