/*
 * Checks how DosPaths turns DOS spellings into entries of host directories that stand for drives.
 * The fixture builds two temporary directories with names in mixed case, one for the current drive
 * and one for drive D. The tests then ask for host paths, full DOS names, existence, parent
 * directories and erasure. Several change the directory between two questions to the same object,
 * so an answer has to reflect the disk at the time of the call.
 */
#include "platform/files/dos_path.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;

using namespace std::string_literals;

// The member order matters: paths takes the directories' locations, so drive and other must be
// constructed before it. It is also built before SetUp writes the files, so finding them means
// reading the disk later than construction.
class DosPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drive.write("varnpos/VARNPAS.CFG", "cfg");
    drive.write("Mixed.Dat", "m");
    std::filesystem::create_directory(drive / "VARNINV");
    drive.write("VARNINV/small.dbf", "s");
    drive.write("VARNINV/SUB/Deep.Txt", "d");
    other.write("data/x.dbf", "x");
  }
  TempDir drive, other;
  DosPaths paths{drive.path(), {{'d', other.path()}}};
};

TEST_F(DosPathsTest, HostPaths) {
  struct Case {
    std::string dos;
    std::string current;
    std::string host;  // below the drive root (or "D/" for drive D's root)
  };
  // Parts found on disk take the spelling there, and parts not found become capitals:
  // "\varninv\sub" style names give VARNINV/SUB, while "\varnnew\new.dbf" gives VARNNEW/NEW.DBF.
  // From \VARNPOS\, "..\..\..\etc\passwd" reaches the root with the first step up, and the other
  // two stay there. The name with a NUL ends at it, leaving VARN; the s suffix is what keeps the
  // NUL in the string.
  const Case cases[] = {
      {"\\VARNPOS\\VARNPAS.CFG", "\\", "varnpos/VARNPAS.CFG"},
      {"\\varnpos\\varnpas.cfg", "\\", "varnpos/VARNPAS.CFG"},
      {"\\VARNPOS\\", "\\", "varnpos"},
      {"\\varnnew\\new.dbf", "\\", "VARNNEW/NEW.DBF"},
      {"\\varninv\\new.dbf", "\\", "VARNINV/NEW.DBF"},
      {"\\VARNINV\\SMALL.DBF", "\\", "VARNINV/small.dbf"},
      {"\\varninv\\sub\\DEEP.TXT", "\\", "VARNINV/SUB/Deep.Txt"},
      {"\\VARNINV\\SUB\\NEW\\X", "\\", "VARNINV/SUB/NEW/X"},
      {"\\mixed.dat\\x", "\\", "Mixed.Dat/X"},
      {"mixed.dat", "\\", "Mixed.Dat"},
      {"VARNPAS.CFG", "\\VARNPOS\\", "varnpos/VARNPAS.CFG"},
      {"..\\Mixed.dat", "\\VARNPOS\\", "Mixed.Dat"},
      {"\\VARNPOS\\\\.\\VARNPAS.CFG", "\\", "varnpos/VARNPAS.CFG"},
      {"C:\\VARNPOS\\VARNPAS.CFG", "\\", "varnpos/VARNPAS.CFG"},  // unmapped: the current drive
      {"c:varnpas.cfg", "\\VARNPOS\\", "varnpos/VARNPAS.CFG"},
      {"D:\\DATA\\X.DBF", "\\VARNPOS\\", "D/data/x.dbf"},
      {"d:new", "\\VARNPOS\\", "D/NEW"},  // another drive: from its root
      // Nothing leaves the drive's directory.
      {"..\\..\\..\\etc\\passwd", "\\VARNPOS\\", "ETC/PASSWD"},
      {"\\VARNPOS\\..\\..\\x", "\\", "X"},
      {"/etc/passwd", "\\", "ETC/PASSWD"},
      {"a/../../b", "\\", "B"},
      {"VARN\0/../../x"s, "\\", "VARN"},
      {"", "\\", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dos);
    const DosPaths p(drive.path(), {{'D', other.path()}}, c.current);
    std::filesystem::path want = c.host.starts_with("D/") ? other.path() / c.host.substr(2)
                                                         : drive.path() / c.host;
    // Joining an empty path leaves a trailing separator that lexically_normal keeps, so "/tmp/x/"
    // would not equal "/tmp/x". parent_path takes off just that separator.
    if (c.host.empty() || c.host == "D/") want = want.parent_path();
    EXPECT_EQ(p.host(c.dos).lexically_normal(), want.lexically_normal());
  }
}

// Names that differ only in case: every spelling of a name means the same
// entry (capitals, else small letters, else the first in byte order), so
// that two stations spelling it differently open the same file.
TEST_F(DosPathsTest, EverySpellingOfAnAmbiguousNameMeansTheSameEntry) {
  const char* const spellings[] = {"dUP.txt", "Dup.txt", "DUP.TXT", "dup.txt", "dUp.Txt"};
  auto all_mean = [&](const char* entry) {
    for (const char* s : spellings) EXPECT_EQ(paths.host(s), drive / entry) << s << " with " << entry;
  };
  drive.write("dUP.txt", "1");
  drive.write("Dup.txt", "2");
  all_mean("Dup.txt");  // 'D' sorts before 'd'
  // The same paths object is asked again after each new file, so an entry chosen earlier must give
  // way when a better match appears.
  drive.write("dup.txt", "3");
  all_mean("dup.txt");
  drive.write("DUP.TXT", "4");
  all_mean("DUP.TXT");
}

TEST_F(DosPathsTest, FullNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"VARN.DAT", "\\VARNPOS\\VARN.DAT"},
      {"\\varnx\\varnpas.cfg", "\\VARNX\\VARNPAS.CFG"},
      {"varnpas.cfg", "\\VARNPOS\\VARNPAS.CFG"},
      {"..\\..\\x.prn", "\\X.PRN"},
      {"C:\\varninv\\a", "\\VARNINV\\A"},
      {"d:\\data\\x.dbf", "D:\\DATA\\X.DBF"},
      {"", "\\VARNPOS"},
  };
  // Full names are capitals whatever the disk holds: varnpos is small there, yet the result says
  // \VARNPOS. The mapped D: keeps its letter, while the unmapped C: loses it. An empty name means
  // the current directory without its final backslash, but the root keeps its own.
  const DosPaths p(drive.path(), {{'D', other.path()}}, "\\VARNPOS\\");
  for (const auto& [dos, full] : cases) EXPECT_EQ(p.full_name(dos), full) << dos;
  EXPECT_EQ(paths.full_name("VARN.DAT"), "\\VARN.DAT");
  EXPECT_EQ(paths.full_name("\\"), "\\");
}

TEST_F(DosPathsTest, ExistsOnlyForFilesAndSeesNewFilesAtOnce) {
  EXPECT_TRUE(paths.exists("\\VARNPOS\\VARNPAS.CFG"));
  EXPECT_TRUE(paths.exists("\\VarnPos\\VarnPas.Cfg"));
  EXPECT_FALSE(paths.exists("\\VARNPOS\\"));
  EXPECT_FALSE(paths.exists("\\VARNINV"));
  EXPECT_FALSE(paths.exists("\\VARNINV\\VARNPAS.CFG"));
  drive.write("VARNINV/varnpas.cfg", "new");
  // The same question was answered no two lines up, so neither a missing name nor the directory's
  // old contents may be remembered.
  EXPECT_TRUE(paths.exists("\\VARNINV\\VARNPAS.CFG"));
  EXPECT_TRUE(paths.exists("MIXED.DAT"));  // found by reading the directory
  // A link is followed, as FILE() follows it.
  std::filesystem::create_symlink(drive / "Mixed.Dat", drive / "TO_FILE");
  std::filesystem::create_symlink(drive / "VARNINV", drive / "TO_DIR");
  std::filesystem::create_symlink(drive / "GONE", drive / "DANGLING");
  // The links themselves are found whatever the case, and then what they lead to decides: a
  // regular file counts, a directory or a missing target does not.
  EXPECT_TRUE(paths.exists("to_file"));
  EXPECT_FALSE(paths.exists("to_dir"));
  EXPECT_FALSE(paths.exists("dangling"));
}

TEST_F(DosPathsTest, TheDirectoryOfANameIsFoundWithoutTheName) {
  EXPECT_EQ(paths.host_directory("\\VARNPOS\\NOT_YET.CFG"), drive / "varnpos");
  EXPECT_EQ(paths.host_directory("\\VarnPos\\VARNPAS.CFG"), drive / "varnpos");
  EXPECT_EQ(paths.host_directory("VARN.DAT"), drive.path());
  EXPECT_EQ(paths.host_directory("d:\\DATA\\x.dbf"), other / "data");
  // The directories need not exist; missing ones are spelt in capitals, as host spells them.
  EXPECT_EQ(paths.host_directory("\\NEW\\DIR\\A.DBF"), drive / "NEW" / "DIR");
}

TEST_F(DosPathsTest, EraseRemovesFilesOnly) {
  EXPECT_TRUE(paths.erase("mixed.DAT"));
  EXPECT_FALSE(std::filesystem::exists(drive / "Mixed.Dat"));
  EXPECT_FALSE(paths.erase("mixed.DAT"));
  // VARNINV exists, so the refusal comes from its being a directory and not from a failed lookup
  // as in the line above.
  EXPECT_FALSE(paths.erase("\\VARNINV\\"));
  EXPECT_TRUE(std::filesystem::is_directory(drive / "VARNINV"));
}

}  // namespace
}  // namespace varn
