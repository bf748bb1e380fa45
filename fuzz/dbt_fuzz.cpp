// A memo's bytes from outside, from its first block on: where its text ends
// (with and without the end of the file after them), and the text as it
// would be written back.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/db/dbt_memo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using varn::db::DbtMemo;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool at_eof : {false, true}) {
    const auto length = DbtMemo::text_length(bytes, at_eof);
    if (length && *length > bytes.size()) __builtin_trap();
    if (length) {
      const std::string text = DbtMemo::stored_text(bytes.substr(0, *length));
      if (text.find('\x1A') != std::string::npos) __builtin_trap();
      (void)DbtMemo::blocks_for(text.size());
    }
  }
  return 0;
}
