// The state of one help call, from the entry of VARNHELP to its return: the
// manual viewer's chapter list and whether it has been built, and
// whether the note editor has had anything typed into it. VARNHELP owns it;
// the manual viewer, run by F1 from the note editor, borrows it.
#pragma once

#include <string>
#include <vector>

namespace varn {

struct HelpCall {
  // Whether chapter_menu has been built in this help call (false when the note
  // editor opens).
  bool chapters_built = false;
  // The chapter menu: "Find Any String: " and then the chapter titles.
  std::vector<std::string> chapter_menu;
  // Kept up to date by the note editor: whether text was typed into it.
  bool note_typed = false;
};

}  // namespace varn
