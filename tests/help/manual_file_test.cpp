/*
 * Checks where the manual is looked for: the suite's drive first, then the directory in
 * session.installed_data, else nowhere. The tests place files in these and call read_manual, which
 * opens the manual afresh, so a change on disk or in the session counts at the next call.
 */
#include "help/manual_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/help_fixture.h"

namespace varn::testing {
namespace {

class ManualFileTest : public HelpTest {
 protected:
  // The whole manual open_manual gave, closed after.
  std::string read_manual() {
    std::optional<ManualFile> manual = open_manual(platform, session.installed_data, "VARNPAS.DOC");
    if (!manual) return "(none)";
    // The text is cut to the count that read returns, so a short file leaves no zero bytes in the
    // comparison.
    std::string text(100, '\0');
    text.resize(static_cast<size_t>(manual->read(text.data(), 100)));
    return text;
  }

  TempDir installed;
};

TEST_F(ManualFileTest, TheSuitesOwnManualWinsThenTheInstalledOneThenNone) {
  session.installed_data = installed.path();
  EXPECT_EQ(read_manual(), "(none)");
  write_bytes(installed.path() / "VARNPAS.DOC", "installed");
  EXPECT_EQ(read_manual(), "installed");
  // The lower-case name on the drive still answers to VARNPAS.DOC.
  write_bytes(drive.path() / "varnpas.doc", "the suite's");
  EXPECT_EQ(read_manual(), "the suite's");
}

TEST_F(ManualFileTest, AManualThatIsASymbolicLinkIsReadThroughIt) {
  TempDir shared;
  write_bytes(shared.path() / "manual.txt", "shared by a link");
  ASSERT_EQ(::symlink((shared.path() / "manual.txt").c_str(), (drive.path() / "VARNPAS.DOC").c_str()), 0);
  EXPECT_EQ(read_manual(), "shared by a link");
}

TEST_F(ManualFileTest, WithoutAnInstallationOrWithADirectoryThereNothingIsShown) {
  write_bytes(installed.path() / "VARNPAS.DOC", "installed");
  // The installed file still exists; clearing the path alone takes it out of reach.
  session.installed_data.clear();
  EXPECT_EQ(read_manual(), "(none)");
  std::filesystem::create_directories(installed.path() / "elsewhere" / "VARNPAS.DOC");
  session.installed_data = installed.path() / "elsewhere";
  EXPECT_EQ(read_manual(), "(none)");
}

}  // namespace
}  // namespace varn::testing
