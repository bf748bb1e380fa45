// The directory field's acceptance check.
#include "main_menu/install_dialogue.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(DirectoryEntry, AcceptsBlankOrABackslashAtBothEndsOrADriveLetter) {
  struct Case {
    const char* entry;
    bool ok;
  };
  // Trailing blanks are ignored but a leading one is not, and a blank inside is kept. A drive
  // needs a letter, the colon and then a backslash, so "C:" fails while "C:\" passes.
  const Case cases[] = {
      {"", true},
      {"      ", true},
      {"\\VARNPOS\\", true},
      {"\\VARNPOS\\      ", true},
      {"\\", true},
      {"\\a b\\", true},
      {"C:\\VARNPOS\\", true},
      {"c:\\varnpos\\", true},
      {"C:\\", true},
      {"\\VARNPOS", false},
      {"VARNPOS\\", false},
      {" \\VARNPOS\\", false},
      {"C\\VARNPOS\\", false},
      {"1:\\VARNPOS\\", false},
      {":\\VARNPOS\\", false},
      {"C:\\VARNPOS", false},
      {"C:", false},
  };
  // The quotes in the failure text make the blanks of an entry visible.
  for (const Case& c : cases) {
    EXPECT_EQ(directory_entry_ok(c.entry), c.ok) << '"' << c.entry << '"';
  }
}

}  // namespace
}  // namespace varn
