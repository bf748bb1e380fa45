// The module table and the suite configuration file VARN.DAT, byte for byte.
#include "main_menu/module_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/session_fixture.h"
#include "support/varn_dat_bytes.h"

namespace varn::shell_testing {
namespace {

// With no VARN.DAT on the drive, build_and_load writes the defaults itself, without a store.
// Module numbers start at 1, so title(1) is the first module.
TEST(ModuleTable, FirstStartWritesTheTwentyTwoDefaultsSorted) {
  Session s;
  ModuleTable t;
  t.build_and_load(s.platform);

  const std::string file = s.varn_dat();
  EXPECT_EQ(file.size(), 912u);
  EXPECT_EQ(file, default_file());
  EXPECT_EQ(t.title(1), "VARN Menu");
  EXPECT_EQ(t.title(17), "Smart Reports & Routines");
  EXPECT_EQ(text_of(t.directory(12)), "\\VARNMRP\\");
  // Nothing but VARN.DAT is left in the directory by the rewrite.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(s.drive.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// An entry is a 32-byte header followed directly by its value. The name starts at byte 0, the type
// is at 11, the length is at 16 with its low byte first, and the value starts at 32. Here the
// value is nine characters and a zero byte, so the length is 10 (0x0A) and the entry takes 32 + 10
// = 42 bytes.
TEST(ModuleTable, EntryForInventoryIsFortyTwoBytes) {
  const std::string file = default_file();
  const size_t at = file.find("E_VARNINV");
  ASSERT_NE(at, std::string::npos);
  const std::string entry = file.substr(at, 42);
  EXPECT_EQ(entry[11], '\xC3');
  EXPECT_EQ(entry[16], '\x0A');
  EXPECT_EQ(entry[17], '\x00');
  EXPECT_EQ(entry.substr(32), std::string("\\VARNINV\\") + '\0');
  // Entries follow one another with no padding, so the next name in sorted order begins at byte
  // 42.
  EXPECT_EQ(file.substr(at + 42, 9), "E_VARNLOG");
}

TEST(ModuleTable, StoringAnEmptyDirectoryWritesALengthOfOne) {
  Session s;
  ModuleTable t;
  t.build_and_load(s.platform);
  t.store_directory(s.platform, 3, "");

  EXPECT_EQ(s.varn_dat(), default_file(""));
  EXPECT_EQ(text_of(t.directory(3)), "");
  const std::string file = s.varn_dat();
  const size_t at = file.find("E_VARNPOS");
  // The length counts the closing zero byte, so an empty text has length 1 and its value is that
  // single zero.
  EXPECT_EQ(file[at + 16], '\x01');
  EXPECT_EQ(file.substr(at + 32, 1), std::string(1, '\0'));
}

TEST(ModuleTable, ReadingTakesNamedSettingsKeepsExtrasAndDropsOthers) {
  Session s;
  // The entries are deliberately unsorted and mix cases: a setting in small letters, two E_ names
  // that belong to no module, and a name without E_. Values with zero bytes inside are built with
  // an explicit size, since a plain literal would be cut at the first zero.
  const std::string file = text_entry("e_varnpos", "D:\\SHOP\\") +
                           entry_of("E_ZETA", 'L', "\x01", 1, 0) +
                           entry_of("OTHER", 'C', std::string("x") + '\0', 2, 0) +
                           entry_of("E_EXTRA", 'N', std::string("\0\0\0\0\0\0\x14\x40", 8), 10, 2) +
                           text_entry("E_VARNGL", "\\LEDGER\\") + '\x1A';
  write_bytes(s.drive / "VARN.DAT", file);

  ModuleTable t;
  t.build_and_load(s.platform);
  EXPECT_EQ(text_of(t.directory(3)), "D:\\SHOP\\");
  // This entry stands behind E_EXTRA, whose value takes 8 bytes although its length field says 10.
  // It is found only if the reader steps over a number by its stored size and not by that field.
  EXPECT_EQ(text_of(t.directory(7)), "\\LEDGER\\");
  EXPECT_EQ(text_of(t.directory(2)), "\\VARNINV\\");
  EXPECT_EQ(s.varn_dat(), file);  // reading writes nothing

  // A store rewrites the whole file, so sorting, capitals and the loss of OTHER appear now and not
  // at reading.
  t.store_directory(s.platform, 5, "\\AR\\");
  const std::vector<std::string> names = entry_names(s.varn_dat());
  // The 22 defaults and the two extras, E_EXTRA and E_ZETA, make 24.
  ASSERT_EQ(names.size(), 24u);
  EXPECT_EQ(names.front(), "E_EXTRA");
  EXPECT_EQ(names.back(), "E_ZETA");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(std::count(names.begin(), names.end(), "OTHER"), 0);
  const std::string rewritten = s.varn_dat();
  EXPECT_NE(rewritten.find(entry_of("E_EXTRA", 'N', std::string("\0\0\0\0\0\0\x14\x40", 8), 10, 2)),
            std::string::npos);
  EXPECT_NE(rewritten.find(entry_of("E_ZETA", 'L', "\x01", 1, 0)), std::string::npos);
  // The name was read as e_varnpos and is written back in capitals, with its directory kept.
  EXPECT_NE(rewritten.find(text_entry("E_VARNPOS", "D:\\SHOP\\")), std::string::npos);
  EXPECT_NE(rewritten.find(text_entry("E_VARNAR", "\\AR\\")), std::string::npos);
}

TEST(ModuleTable, ADamagedEntryEndsTheReadingAndReadingLeavesTheFileAsItIs) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* pos_directory;  // the entry before the damage, where there is one
  };
  const std::string good = text_entry("E_VARNPOS", "\\P\\");
  // The first two cases have no whole entry, so module 3 keeps its default. The others put a sound
  // E_VARNPOS before the damage, and its directory must still be taken.
  const Case cases[] = {
      {"shorter than a header", std::string("E_VARNPOS\0\xC3", 12), "\\VARNPOS\\"},
      {"empty", "", "\\VARNPOS\\"},
      {"a length past the end", good + entry_of("E_VARNGL", 'C', "\\GL\\", 200, 0), "\\P\\"},
      {"an unknown type letter",
       good + entry_of("E_VARNGL", 'X', std::string(8, '\0'), 1, 0) +
           text_entry("E_VARNX", "\\X\\") + '\x1A',
       "\\P\\"},
      {"a date out of range", good + entry_of("E_WHEN", 'D', std::string(8, '\x7F'), 1, 0) + '\x1A',
       "\\P\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    write_bytes(s.drive / "VARN.DAT", c.bytes);
    ModuleTable t;
    t.build_and_load(s.platform);
    EXPECT_EQ(text_of(t.directory(3)), c.pos_directory);
    EXPECT_EQ(text_of(t.directory(7)), "\\VARNGL\\");
    EXPECT_EQ(text_of(t.directory(15)), "\\VARNX\\");
    EXPECT_TRUE(t.extra_settings().empty());
    // A file that is empty or damaged still counts as present: unlike a missing one, it is not
    // replaced by the defaults at reading.
    EXPECT_EQ(s.varn_dat(), c.bytes);
  }
}

TEST(ModuleTable, StoringOverADamagedFileKeepsItAsVarnBakAndTheEntriesBeforeTheDamage) {
  Session s;
  const std::string damaged = text_entry("E_VARNAP", "\\PAY\\") +
                              text_entry("E_VARNAR", "\\RECV\\") +
                              entry_of("E_VARNBAR", 'X', std::string(8, '\0'), 1, 0) +
                              text_entry("E_VARNPOS", "\\LOST\\") + '\x1A';
  write_bytes(s.drive / "VARN.DAT", damaged);
  ::chmod((s.drive / "VARN.DAT").c_str(), 0640);
  ModuleTable t;
  t.build_and_load(s.platform);
  t.store_directory(s.platform, 7, "\\LEDGER\\");

  EXPECT_EQ(read_bytes(s.drive / "VARN.BAK"), damaged);
  struct stat st {};
  ::stat((s.drive / "VARN.BAK").c_str(), &st);
  // The backup takes over the mode of the damaged file, so it is no more widely readable than
  // VARN.DAT was.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const std::string file = s.varn_dat();
  // The rewrite is complete again: E_VARNBAR, the damaged entry, and the settings behind it return
  // with their defaults.
  EXPECT_EQ(entry_names(file).size(), 22u);
  EXPECT_NE(file.find(text_entry("E_VARNAP", "\\PAY\\")), std::string::npos);
  EXPECT_NE(file.find(text_entry("E_VARNAR", "\\RECV\\")), std::string::npos);
  EXPECT_NE(file.find(text_entry("E_VARNGL", "\\LEDGER\\")), std::string::npos);
  EXPECT_NE(file.find(text_entry("E_VARNPOS", "\\VARNPOS\\")), std::string::npos);
  EXPECT_EQ(text_of(t.directory(6)), "\\PAY\\");

  // A sound file gets no backup: the one kept stays as it is.
  t.store_directory(s.platform, 3, "\\SHOP\\");
  // The first store left VARN.DAT sound. A backup made now would overwrite the one copy of the
  // lost entries.
  EXPECT_EQ(read_bytes(s.drive / "VARN.BAK"), damaged);
}

TEST(ModuleTable, AnEntryOfAnOddNameIsPassedOverAndTheEntriesAfterItCount) {
  Session s;
  // The odd name begins with 0x1A, the same byte that closes the file. A reader that took it for
  // the end would never reach \SHOP\.
  const std::string bytes = text_entry("E_VARNAP", "\\PAY\\") +
                            entry_of("\x1A\x80\xFF", 'C', std::string("zz\0", 3), 3, 0) +
                            text_entry("E_VARNPOS", "\\SHOP\\") + '\x1A';
  write_bytes(s.drive / "VARN.DAT", bytes);
  ModuleTable t;
  t.build_and_load(s.platform);
  EXPECT_EQ(text_of(t.directory(6)), "\\PAY\\");
  EXPECT_EQ(text_of(t.directory(3)), "\\SHOP\\");
  EXPECT_TRUE(t.extra_settings().empty());
  // Sound, so a store keeps no backup; the odd entry is dropped as other
  // names are.
  t.store_directory(s.platform, 7, "\\LEDGER\\");
  EXPECT_FALSE(std::filesystem::exists(s.drive / "VARN.BAK"));
  EXPECT_NE(s.varn_dat().find(text_entry("E_VARNPOS", "\\SHOP\\")), std::string::npos);
  EXPECT_EQ(entry_names(s.varn_dat()).size(), 22u);
}

TEST(ModuleTable, NameWithoutItsZeroByteIsCutToTenCharacters) {
  Session s;
  // "E_VARNPOSAB" fills the name bytes 0-10; the name read is "E_VARNPOSA".
  std::string entry = text_entry("E_VARNPOS", "\\X\\");
  // This overwrites the zero that ended the name, so all eleven name bytes are in use.
  entry.replace(0, 11, "E_VARNPOSAB");
  write_bytes(s.drive / "VARN.DAT", entry + '\x1A');
  ModuleTable t;
  t.build_and_load(s.platform);
  // The cut name no longer equals E_VARNPOS, so module 3 keeps its default. It still begins with
  // E_ and is therefore kept as an extra setting.
  EXPECT_EQ(text_of(t.directory(3)), "\\VARNPOS\\");
  ASSERT_EQ(t.extra_settings().count("E_VARNPOSA"), 1u);
  EXPECT_EQ(text_of(t.extra_settings().at("E_VARNPOSA").value), "\\X\\");
}

TEST(ModuleTable, ReadOnlyVarnDatIsAnOpenErrorAndStaysAsItWas) {
  Session s;
  ModuleTable t;
  t.build_and_load(s.platform);
  const std::filesystem::path file = s.drive / "VARN.DAT";
  ::chmod(file.c_str(), 0444);
  // The error procedure must be in place before the store. Without one, an open error leaves as a
  // Break, as OpenErrorWithoutProceduresBreaks shows.
  OpenErrors errors(s.platform);

  t.store_directory(s.platform, 3, "\\NEW\\");
  ASSERT_EQ(errors.raised.size(), 1u);
  const RuntimeError& e = errors.raised[0];
  EXPECT_EQ(e.kind, ErrorKind::open);
  EXPECT_EQ(e.description, "open error");
  EXPECT_EQ(e.model, "FCREATE");
  EXPECT_EQ(e.file, "\\VARN.DAT");
  EXPECT_EQ(s.platform.errors.last_os_error(), EACCES);
  EXPECT_EQ(s.varn_dat(), default_file());
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The refused store has not loosened the mode to get its write through.
  EXPECT_EQ(st.st_mode & 0777, 0444u);
}

TEST(ModuleTable, OpenErrorAnsweredTrueTriesAgain) {
  Session s;
  // A directory named VARN.DAT is in the way of the first start's file.
  std::filesystem::create_directory(s.drive / "VARN.DAT");
  Platform& p = s.platform;
  // The procedure clears the obstacle before it answers retry, so the second attempt can create
  // the file. The remove succeeds because the directory is empty.
  testing::ErrorAnswers::install(p.errors).open = [&](const RuntimeError&) {
    std::filesystem::remove(s.drive / "VARN.DAT");
    return ErrorReply::retry();
  };
  ModuleTable t;
  t.build_and_load(p);
  EXPECT_EQ(s.varn_dat(), default_file());
}

TEST(ModuleTable, OpenErrorWithoutProceduresBreaks) {
  Session s;
  std::filesystem::create_directory(s.drive / "VARN.DAT");
  ModuleTable t;
  try {
    t.build_and_load(s.platform);
    FAIL() << "no break";
  } catch (const Break& b) {
    // 21 is EISDIR on Linux: the name that should be opened for writing is a directory.
    EXPECT_NE(b.message.find("open error \\VARN.DAT (21)"), std::string::npos) << b.message;
  }
}

TEST(ModuleTable, RewriteKeepsTheFilesModeAndTheNameItHasOnDisk) {
  Session s;
  // The name on disk is in small letters. On a file system that tells case apart, a rewrite under
  // the fixed name VARN.DAT would leave two files, and the old one would go stale.
  write_bytes(s.drive / "varn.dat", default_file());
  ::chmod((s.drive / "varn.dat").c_str(), 0640);
  ModuleTable t;
  t.build_and_load(s.platform);
  t.store_directory(s.platform, 3, "\\NEW\\");

  EXPECT_EQ(read_bytes(s.drive / "varn.dat"), default_file("\\NEW\\"));
  EXPECT_FALSE(std::filesystem::exists(s.drive / "VARN.DAT"));
  struct stat st {};
  ::stat((s.drive / "varn.dat").c_str(), &st);
  // A rewrite that renames a new file into place must carry the old mode over, or 0640 would be
  // lost.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(ModuleTable, VarnDatAsALinkStaysALinkToTheRewrittenFile) {
  Session s;
  write_bytes(s.drive / "shared" / "VARN.DAT", default_file());
  // The link points inside the drive. One that leads out of it is refused, as
  // APlantedLinkIsRefusedAndWhatItNamesStaysByteForByte checks.
  std::filesystem::create_symlink(s.drive / "shared" / "VARN.DAT", s.drive / "VARN.DAT");
  ModuleTable t;
  t.build_and_load(s.platform);
  t.store_directory(s.platform, 3, "\\NEW\\");

  // A rename onto the link's own name would replace the link with a plain file and leave the
  // shared one unchanged.
  EXPECT_TRUE(std::filesystem::is_symlink(s.drive / "VARN.DAT"));
  EXPECT_EQ(read_bytes(s.drive / "shared" / "VARN.DAT"), default_file("\\NEW\\"));
}

TEST(ModuleTable, VariableNamesAreMatchedInCapitalsUpToABlank) {
  EXPECT_EQ(variable_name("e_varnpos"), "E_VARNPOS");
  EXPECT_EQ(variable_name("E_VARN X"), "E_VARN");
  // A zero byte ends the name as a blank does. The size 5 is needed to get the B behind the zero
  // into the string.
  EXPECT_EQ(variable_name(std::string("E_A\0B", 5)), "E_A");
  // Twelve characters are cut to ten, the most that fit in the eleven name bytes with a closing
  // zero.
  EXPECT_EQ(variable_name("E_ABCDEFGHIJ"), "E_ABCDEFGH");
}

}  // namespace
}  // namespace varn::shell_testing
