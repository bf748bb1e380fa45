/*
 * Walks the contents text from marker to marker, taking one title a pass and shortening rest as it
 * goes. Entries not reached stay empty in the fixed-size list, and offered_chapters stops at the
 * first of them.
 */
#include "help/chapter_list.h"
#include "platform/values/ascii_text.h"

namespace varn {

namespace {

constexpr std::string_view kMarker = ".... ";
constexpr size_t kTitleSpan = 240;

}  // namespace

std::vector<std::string> chapter_list(std::string_view contents) {
  const size_t toc = ascii_upper(contents).find(kTableOfContents);
  std::string_view rest = toc == std::string::npos ? contents : contents.substr(toc);
  const size_t last = rest.find_last_not_of(' ');
  rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);

  std::vector<std::string> list(kChapterListSize);
  list[0] = std::string(kFindEntry);
  int n = 1;
  while (!rest.empty() && n < kChapterListSize) {
    ++n;
    const size_t marker = rest.find(kMarker);
    // Only the first pass can lack a marker, since the loop's last test ends it otherwise; the
    // title then starts at offset 4.
    const size_t from = marker == std::string_view::npos ? 4 : marker + kMarker.size();
    std::string_view title = from < rest.size() ? rest.substr(from, kTitleSpan) : std::string_view();
    title = trim_blanks(title);
    // The 240-character span can run into later entries, so it is cut at the next marker and then
    // at the line's end.
    if (const size_t m = title.find(kMarker); m != std::string_view::npos) title = trim_blanks(title.substr(0, m));
    if (const size_t cr = title.find('\r'); cr != std::string_view::npos) title = trim_blanks(title.substr(0, cr));
    list[static_cast<size_t>(n - 1)] = std::string(title);

    // One character past the marker's start is enough: the remaining "... " cannot match again.
    rest = marker == std::string_view::npos ? std::string_view() : rest.substr(marker + 1);
    if (title.find("QEB") != std::string_view::npos &&
        ascii_upper(title).find("COMPUTER") != std::string::npos)
      break;
    if (rest.find(kMarker) == std::string_view::npos) break;
  }
  return list;
}

std::vector<std::string> offered_chapters(const std::vector<std::string>& list) {
  std::vector<std::string> out;
  for (const std::string& entry : list) {
    // A blank title in the middle also hides the entries after it.
    if (entry.empty()) break;
    out.push_back(entry);
  }
  return out;
}

}  // namespace varn
