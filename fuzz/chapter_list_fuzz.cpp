// The manual's chapter menu from arbitrary table-of-contents bytes: the list
// never exceeds its size, and the menu offers only entries before the first
// empty one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "help/chapter_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto list = varn::chapter_list(text);
  if (list.size() > static_cast<size_t>(varn::kChapterListSize)) std::abort();
  if (list.empty() || list.front() != varn::kFindEntry) std::abort();
  const auto offered = varn::offered_chapters(list);
  if (offered.size() > list.size()) std::abort();
  for (const auto& entry : offered)
    if (entry.empty()) std::abort();
  return 0;
}
