// The manual's chapter menu, built from the text of its table of contents:
// each entry is a title that follows a run of dots ending in ".... " and runs
// to the end of its line. Entry 1 is "Find Any String: "; at most 159 titles
// follow. The list ends at the last marker, or after a title holding "QEB"
// and (in any case) "COMPUTER".
//
// Comparisons without regard to case upper-case the letters a-z only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varn {

inline constexpr int kChapterListSize = 160;
inline constexpr std::string_view kFindEntry = "Find Any String: ";
inline constexpr std::string_view kTableOfContents = "TABLE OF CONTENTS";

// The list from the text read at the table of contents (from TABLE OF
// CONTENTS on, or the whole text when it holds none). Entries may be empty:
// a menu offers those before the first empty one.
std::vector<std::string> chapter_list(std::string_view contents);

// The entries a menu offers: those before the first empty one.
std::vector<std::string> offered_chapters(const std::vector<std::string>& list);

}  // namespace varn
