// varnpas-check on damaged suites: each kind of damage is one finding naming
// the file, and the exit status says whether anything was found.
#include <gtest/gtest.h>

#include <functional>

#include "check/check_fixture.h"
#include "check/colour_check.h"
#include "check/password_check.h"
#include "platform/db/ntx_header.h"
#include "platform/files/variable_file.h"
#include "support/ntx_damage.h"

namespace varn::check {
namespace {

using testing::read_bytes;
using testing::write_bytes;

// Builds n help rows whose routines come out of order but stay distinct, because 7919 is prime and
// i * 7919 % n repeats no value unless n is a multiple of 7919. With n = 300, row 1 gets 7919 %
// 300 = 119, so "R100119". Starting at 100000 keeps six digits for the sizes used here, so text
// order is number order and the routine fits its 10 bytes. With equal_keys every row has the same
// key. Rows 0, 3, 6 and so on carry a note.
std::vector<HelpRow> many_help_rows(int n, bool equal_keys) {
  std::vector<HelpRow> rows;
  for (int i = 0; i < n; ++i) {
    const std::string routine = equal_keys ? "SAME" : "R" + std::to_string(100000 + i * 7919 % n);
    rows.push_back({"VARNPAS", routine, "V", i % 3 == 0 ? "note " + std::to_string(i) : ""});
  }
  return rows;
}

TEST(CheckSuiteFiles, ASoundSuiteIsExitZeroAndSaysSo) {
  CheckSuite suite;
  const CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitSound) << run.out << run.err;
  EXPECT_NE(run.out.find("no problems found"), std::string::npos) << run.out;
}

// Two ways of not running: arguments that are refused, and a drive or module where there is no
// suite to check. The directory "empty" exists but holds nothing, while "nowhere" does not exist
// at all. Nothing may reach the standard output, so a reader of the report cannot take such a run
// for a result.
TEST(CheckSuiteFiles, UsageAndMissingSuitesCannotRun) {
  CheckSuite suite;
  testing::TempDir empty;
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {suite.drive_arg(), "extra"},
                                             {"--drive=" + empty.path().string()},
                                             {"--drive=" + (suite / "nowhere").string()},
                                             {suite.drive_arg(), "--module=NOSUCH"}}) {
    const CheckRun run = run_checker(args);
    EXPECT_EQ(run.status, kExitCannotRun) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("varnpas-check: "), std::string::npos) << run.err;
  }
  EXPECT_EQ(run_checker({"--help"}).status, kExitSound);
  EXPECT_NE(run_checker({"--version"}).out.find("varnpas-check"), std::string::npos);
}

// The whole error text is compared, not a part of it, so any extra line or changed wording fails
// here. The option errors are expected in the words of GNU getopt_long.
TEST(CheckSuiteFiles, AUsageErrorIsGetoptsLineAndThePointerToHelp) {
  for (const auto& [args, error] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--bogus"}, "unrecognized option '--bogus'"},
           {{"--drive"}, "option '--drive' requires an argument"},
           {{"-x"}, "invalid option -- 'x'"},
           {{"--json", "extra"}, "extra operand 'extra'"}}) {
    const CheckRun run = run_checker(args);
    EXPECT_EQ(run.status, kExitCannotRun);
    EXPECT_EQ(run.err, "varnpas-check: " + error + "\nTry 'varnpas-check --help' for more information.\n");
  }
}

// Each spelling leads to the same directory, so the report must show root itself, in the file
// paths, in the summary line and in the JSON.
TEST(CheckSuiteFiles, TheDriveIsShownAsItsPlainName) {
  CheckSuite suite;
  const std::string root = suite.root().string();
  for (const std::string& drive : {root + "/.", root + "/", root + "/VARN/.."}) {
    // (The suite gives warnings, among them one of VARN.DAT's.)
    const std::string out = run_checker({"--drive", drive}).out;
    EXPECT_NE(out.find("\\VARN.DAT (" + root + "/VARN.DAT): warning"), std::string::npos) << out;
    // Takes the last line. The search starts at size - 2 to pass over the final newline: in
    // "a\nb\n" it starts at 2, finds the newline at 1 and leaves "b\n". With a single line nothing
    // is found, and npos + 1 wraps to 0, which keeps the whole text.
    const std::string summary = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_TRUE(summary.starts_with("varnpas-check: " + root + ": no problems found")) << out;
    // Looking backwards from position 0 can match at the very beginning and nowhere else, so this
    // is a test of the prefix.
    EXPECT_EQ(run_checker({"--drive", drive, "--json"}).out.rfind("{\"drive\":\"" + root + "\",", 0), 0u) << drive;
  }
}

// One damaged file, the kind of finding it gives and words of its line.
struct FileDamage {
  const char* what;
  const char* file;
  // Changes the file's bytes in place; the test reads them from a new suite before the call and
  // writes them back after it.
  std::function<void(std::string&)> apply;
  // The kind is looked for in the JSON report, the words in the plain one.
  const char* kind;
  const char* words;
  const char* reported = nullptr;  // the file the finding names, when not the damaged one
};

// The offsets are those of a DBF header: record count at 4, header length at 8, record length at
// 10, first field descriptor at 32 with its type at 11. The password table has 8 fields, so its
// records begin at 32 + 8 * 32 + 2 = 290. In the help table record 1's note is block 1, record 3's
// 702 bytes with the end mark take blocks 2 and 3, and record 4's is block 4; hence a pointer to 3
// lands inside record 3's note. Pointers must stay 10 bytes wide, or later bytes would shift.
const FileDamage kFileDamage[] = {
    {"count above the records", "VARNPOS/VARNPAS.CFG", [](std::string& b) { db::put_u32(b.data() + 4, 3); },
     "record-count", "the header counts 3 records, the file holds 2 whole records"},
    {"partial record", "VARNPOS/VARNPAS.CFG", [](std::string& b) { b.back() = 'Z'; b += "half a record"; },
     "record-count", "14 bytes after the last whole record (a partial record)"},
    {"no end mark", "VARNPOS/VARNPAS.CFG", [](std::string& b) { b.pop_back(); },
     "record-count", "no end mark"},
    {"header length off by ten", "VARNPOS/VARNPAS.CFG", [](std::string& b) { db::put_u16(b.data() + 8, 300); },
     "header-length",
     "the header length 300 puts the records where they do not lie: after the field descriptors they begin at "
     "byte 290"},
    {"unknown field type", "VARNPOS/VARNPAS.CFG", [](std::string& b) { b[32 + 11] = 'Q'; },
     "password-table", "damaged header: field 1 has an unknown type"},
    {"record length off", "VARNPOS/VARNPAS.CFG", [](std::string& b) { db::put_u16(b.data() + 10, 129); },
     "password-table", "damaged header: record length 129"},
    {"help table count above", "VARN/VARNHELP.DBF", [](std::string& b) { db::put_u32(b.data() + 4, 9); },
     "record-count", "the header counts 9 records"},
    {"note pointer past the memo file", "VARN/VARNHELP.DBF",
     [](std::string& b) { b.replace(help_note_at(b), 10, "      4000"); }, "memo",
     "points past the end of the memo file", "VARN/VARNHELP.DBT"},
    {"note pointer no number", "VARN/VARNHELP.DBF",
     [](std::string& b) { b.replace(help_note_at(b), 10, "     12AB "); }, "memo", "the pointer is no number",
     "VARN/VARNHELP.DBT"},
    {"two notes sharing a block", "VARN/VARNHELP.DBF",
     [](std::string& b) { b.replace(help_note_at(b), 10, "         3"); }, "memo",
     "shares blocks with another note (the first: record 4, block 3)", "VARN/VARNHELP.DBT"},
    {"an earlier record's note begins inside a later one's", "VARN/VARNHELP.DBF",
     [](std::string& b) { b.replace(help_note_at(b, 4), 10, "         3"); }, "memo",
     "1 record's note in \\VARN\\VARNHELP.DBF shares blocks with another note (the first: record 1, block 3)",
     "VARN/VARNHELP.DBT"},
    {"two records name one note", "VARN/VARNHELP.DBF",
     [](std::string& b) { b.replace(help_note_at(b), 10, "         2"); }, "memo",
     "shares blocks with another note (the first: record 4, block 2)", "VARN/VARNHELP.DBT"},
    {"the memo file cut inside the last note", "VARN/VARNHELP.DBT", [](std::string& b) { b.resize(3 * 512); },
     "memo", "points past the end of the memo file (the first: record 4, block 4 of 3)"},
    {"next free block inside the notes", "VARN/VARNHELP.DBT", [](std::string& b) { db::put_u32(b.data(), 2); },
     "memo", "the next free block 2 lies inside the notes"},
    {"index on another key", "VARN/VARNHELP.NTX",
     [](std::string& b) { b.replace(db::kNtxExpressionOffset, 22, "HELPVAR+CALLPRG+MODULE"); }, "index",
     "the index is on \"HELPVAR+CALLPRG+MODULE\", not on MODULE+CALLPRG+HELPVAR"},
    {"index on a name no table has", "VARN/VARNHELP.NTX",
     [](std::string& b) { b[db::kNtxExpressionOffset] = 'X'; }, "index",
     "the key expression \"XODULE+CALLPRG+HELPVAR\" does not fit the table"},
    {"index entry under another record", "VARN/VARNHELP.NTX",
     [](std::string& b) {
       using namespace db::ntx_damage;
       // The record number follows the four bytes of the child page in an entry. The first key in
       // order is VARNAR's, record 4; renumbered to 2, it leaves record 2 with two entries and
       // record 4 with none.
       put_u32(b, item_at(b, root_of(b), 0) + 4, 2);
     },
     "index", "more than one entry"},
};

// Runs the checker three times on the same damaged suite: plain for the words, JSON for the kind,
// and quiet, which must print nothing even when there are problems. None of the runs repairs, so
// the damage is still there for the next one.
TEST(CheckSuiteFiles, EachDamageIsOneFindingNamingTheFile) {
  for (const FileDamage& d : kFileDamage) {
    SCOPED_TRACE(d.what);
    CheckSuite suite;
    std::string bytes = read_bytes(suite / d.file);
    d.apply(bytes);
    write_bytes(suite / d.file, bytes);
    const CheckRun run = run_checker({suite.drive_arg()});
    EXPECT_EQ(run.status, kExitProblems) << run.out;
    EXPECT_NE(run.out.find(d.words), std::string::npos) << run.out;
    // A bad note pointer lies in the table but is reported on the memo file, so the damaged file
    // is expected here just when the row names no other.
    EXPECT_NE(run.out.find((suite / (d.reported ? d.reported : d.file)).string()), std::string::npos) << run.out;
    const CheckRun json = run_checker({suite.drive_arg(), "--json"});
    EXPECT_NE(json.out.find(std::string("\"kind\":\"") + d.kind + "\""), std::string::npos) << json.out;
    EXPECT_EQ(run_checker({suite.drive_arg(), "--quiet"}).out, "");
  }
}

// What other writers leave and varnpas reads as they mean it: a warning
// each, no problem.
TEST(CheckSuiteFiles, UncountedRecordsAndANoteAtBlockZeroAreWarnings) {
  CheckSuite suite;
  std::string table = read_bytes(suite / "VARNPOS/VARNPAS.CFG");
  // The count is now below the 2 records present, the reverse of the count of 3 in kFileDamage,
  // which is a problem and not a warning.
  db::put_u32(table.data() + 4, 1);
  write_bytes(suite / "VARNPOS/VARNPAS.CFG", table);
  std::string help = read_bytes(suite / "VARN/VARNHELP.DBF");
  help.replace(help_note_at(help, 2), 10, "         0");  // the third record's note
  write_bytes(suite / "VARN/VARNHELP.DBF", help);
  const CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_NE(run.out.find("VARNPAS.CFG): warning: the file holds 1 record past the header's count of 1 (an append "
                         "cut off before its count moved; the stations do not see it)"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("VARNHELP.DBT): warning: 1 record's note in \\VARN\\VARNHELP.DBF points at block 0, the "
                         "memo file's header, where no note can be (the first: record 3)"),
            std::string::npos)
      << run.out;
}

// The index needs many pages for the damage to have pages to work on: 2000 entries with a 30-byte
// key are far more than one page of 1024 bytes holds. Each damage chooses whether its keys are all
// equal or all different. Every one must also be marked repairable, since an index can be built
// again from its table.
TEST(CheckSuiteFiles, EveryIndexDamageIsAFindingOfTheIndex) {
  for (const db::ntx_damage::Damage& d : db::ntx_damage::kDamage) {
    SCOPED_TRACE(d.what);
    CheckSuite suite;
    suite.write_help(many_help_rows(2000, d.equal_keys));
    std::string bytes = read_bytes(suite / "VARN/VARNHELP.NTX");
    d.apply(bytes);
    write_bytes(suite / "VARN/VARNHELP.NTX", bytes);
    const CheckRun run = run_checker({suite.drive_arg(), "--json"});
    EXPECT_EQ(run.status, kExitProblems) << run.out;
    EXPECT_NE(run.out.find("\"kind\":\"index\""), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"repairable\":true"), std::string::npos) << run.out;
  }
}

// The index is built once, for 300 rows, and stays as it is; both faults are made by changing the
// table alone.
TEST(CheckSuiteFiles, AnIndexMissingARecordOrOffByAKeyIsFound) {
  CheckSuite suite;
  std::vector<HelpRow> rows = many_help_rows(300, false);
  suite.write_help(rows);
  const std::string sound_index = read_bytes(suite / "VARN/VARNHELP.NTX");
  // One more record in the table than in the index.
  rows.push_back({"VARNGL", "LEDGER", "X", ""});
  std::string table = read_bytes(suite / "VARN/VARNHELP.DBF");
  // The end mark has to come off before the record is added and go on again after it, and the
  // count must follow, or the checker would find damage in the table itself as well.
  table.pop_back();
  table += help_record("VARNGL", "LEDGER", "X") + "\x1A";
  db::put_u32(table.data() + 4, 301);
  write_bytes(suite / "VARN/VARNHELP.DBF", table);
  CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_NE(run.out.find("1 record has no entry (the first: record 301)"), std::string::npos) << run.out;
  // The same count, one record's key changed in the table.
  db::put_u32(table.data() + 4, 300);
  // Removes the end mark and record 301, so that table and index agree in number again and only a
  // comparison of the keys can tell them apart.
  table.resize(table.size() - 1 - kHelpRecordLength);
  table += "\x1A";
  // The records begin after the fixed header, one descriptor for each field and the two bytes that
  // close the header.
  const size_t first_record = db::DbfHeader::kFixedSize + help_fields().size() * db::DbfHeader::kDescriptorSize + 2;
  // The + 1 steps over the deletion mark to MODULE, the first part of the key. Record 1 now says
  // VARNAP where its index entry still says VARNPAS.
  table.replace(first_record + 1, 10, pad("VARNAP", 10));
  write_bytes(suite / "VARN/VARNHELP.DBF", table);
  run = run_checker({suite.drive_arg()});
  EXPECT_NE(run.out.find("keys of some entries differ"), std::string::npos) << run.out;
}

// The memo file is read in windows: a note whose end mark straddles two,
// and notes longer than a window, end where their mark is.
TEST(CheckSuiteFiles, LongNotesEndAtTheirMarkAcrossReadWindows) {
  CheckSuite suite;
  // The two end mark bytes fall at offsets 65535 and 65536 of the first note, on either side of a
  // 64 KiB boundary.
  const std::vector<HelpRow> rows{{"VARNPAS", "A", "", std::string(65535, 'a')},
                                  {"VARNPAS", "B", "", std::string(200000, 'b')},
                                  {"VARNPAS", "C", "", "short"}};
  suite.write_help(rows);
  CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  // The third note pointed into the middle of the second.
  std::string table = read_bytes(suite / "VARN/VARNHELP.DBF");
  // The first block of the second note: the first note with its mark is 65537 bytes, rounded up to
  // 129 blocks from block 1, so the second begins at 130. It takes 391 blocks, up to 520, and
  // block 230 is therefore well inside it.
  const uint32_t second = 1 + (65535 + 2 + 511) / 512;
  table.replace(help_note_at(table), 10, pad("", 10 - std::to_string(second + 100).size()) +
                                               std::to_string(second + 100));
  write_bytes(suite / "VARN/VARNHELP.DBF", table);
  run = run_checker({suite.drive_arg()});
  EXPECT_NE(run.out.find("shares blocks with another note (the first: record 3, block " +
                         std::to_string(second + 100) + ")"),
            std::string::npos)
      << run.out;
}

TEST(CheckSuiteFiles, NobodyCanSignInIsAnErrorTwiceANameAWarning) {
  struct Case {
    // The rows replace the suite's own password table, so the master record written by CheckSuite
    // is gone unless a case gives one.
    std::vector<PasswordRow> rows;
    int status;
    const char* words;
  };
  // The name must be MASTER in capitals, but may go on after it: "MASTER 2" is enough for a sound
  // suite. The row marked stored goes into the field unscrambled, to give a form that no typed
  // password produces. A name stored twice leaves the exit status at zero.
  const Case cases[] = {
      {{{"DEMO USER", "DU"}}, kExitProblems, "no master record: nobody can sign in"},
      {{{"master", "VARN"}}, kExitProblems, "no master record"},
      {{{"MASTER", ""}}, kExitProblems, "no master record's password can be matched"},
      {{{"MASTER", "A\x1E", true}}, kExitProblems, "no master record's password can be matched"},
      {{{"MASTER 2", "X"}, {"DEMO USER", "DU"}, {"DEMO USER", "DEMOPW"}}, kExitSound,
       "warning: 1 user name is stored more than once (the first: \"DEMO USER\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.words);
    CheckSuite suite;
    suite.write_passwords(c.rows);
    const CheckRun run = run_checker({suite.drive_arg()});
    EXPECT_EQ(run.status, c.status) << run.out;
    EXPECT_NE(run.out.find(c.words), std::string::npos) << run.out;
  }
  // A stored form whose unscrambled password ends in a blank is never matched.
  EXPECT_FALSE(stored_password_matchable("\x1F      "));
  EXPECT_TRUE(stored_password_matchable(scramble_password("VARN")));
  EXPECT_FALSE(stored_password_matchable("       "));
}

// A table of hundreds of thousands is read in parts side by side: the
// records at either end of it, and a name stored in two parts, are found.
TEST(CheckSuiteFiles, ATableReadInPartsMissesNoRecord) {
  CheckSuite suite;
  std::vector<PasswordRow> rows;
  // The names differ by their number, so the duplicates are just those set below. TWICE goes to
  // the first row and the middle one, far enough apart to fall into different parts, and the
  // single master record is the very last row; missing it would make the run a problem.
  for (int i = 0; i < 300'001; ++i) rows.push_back({"USER " + std::to_string(i), "PW"});
  rows.front().name = "TWICE";
  rows.back() = {"MASTER", "VARN"};
  rows[150'000].name = "TWICE";
  suite.write_passwords(rows);
  CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_NE(run.out.find("1 user name is stored more than once (the first: \"TWICE\")"), std::string::npos)
      << run.out;
  // Now the master record is the first row. This also overwrites one of the two TWICE rows, so the
  // name left at row 150000 is no longer a duplicate and must not be reported.
  rows.back().name = "LAST USER";
  rows.front() = {"MASTER", "VARN"};
  suite.write_passwords(rows);
  run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_EQ(run.out.find("stored more than once"), std::string::npos) << run.out;
}

// The encoded variables as a string, the form write_bytes takes and the cut case below can
// shorten.
std::string module_file(const std::vector<MemoryVariable>& entries) {
  const std::vector<uint8_t> bytes = encode_variables(entries);
  return std::string(bytes.begin(), bytes.end());
}

TEST(CheckSuiteFiles, ModuleFileDamage) {
  struct Case {
    const char* what;
    std::function<void(const CheckSuite&)> apply;
    int status;
    const char* words;
  };
  // Well formed as a file, but CheckSuite creates neither \VARNINV nor \SHOP, which makes it a
  // warning and not a problem.
  const std::vector<MemoryVariable> sound{{"E_VARNINV", Value(std::string("\\VARNINV\\"))},
                                          {"E_VARNPOS", Value(std::string("\\SHOP\\"))}};
  const Case cases[] = {
      {"a directory that does not exist", [&](const CheckSuite& s) { write_bytes(s / "VARN.DAT", module_file(sound)); },
       kExitSound, "do not exist: \\VARNINV, \\SHOP, "},
      {"a setting that is no text",
       [&](const CheckSuite& s) {
         write_bytes(s / "VARN.DAT", module_file({{"E_VARNPOS", Value(3.0)}}));
       },
       kExitProblems, "the setting E_VARNPOS is no text, so module 3 has no directory"},
      {"cut inside the second entry",
       [&](const CheckSuite& s) {
         // Eight bytes fewer end the file before the second entry is complete, while the first is
         // still whole.
         std::string bytes = module_file(sound);
         write_bytes(s / "VARN.DAT", bytes.substr(0, bytes.size() - 8));
       },
       kExitProblems, "error: damaged"},
      {"a directory in its place",
       [](const CheckSuite& s) { std::filesystem::create_directory(s / "VARN.DAT"); }, kExitProblems,
       "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CheckSuite suite;
    c.apply(suite);
    const CheckRun run = run_checker({suite.drive_arg()});
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.out.find(c.words), std::string::npos) << run.out;
    // Warning or error, the finding must give both the name within the suite and the real path.
    EXPECT_NE(run.out.find("\\VARN.DAT (" + (suite / "VARN.DAT").string() + ")"), std::string::npos) << run.out;
  }
}

TEST(CheckSuiteFiles, ModuleFileAndColourFile) {
  CheckSuite suite;
  write_bytes(suite / "VARN.DAT", std::string(40, 'A') + "\xC3");
  // A sound table with the single field XINVERSE, so the missing XBINVERSE and the bad colour text
  // are two separate findings from one file.
  write_bytes(suite / "COLORSET.DAT", table_bytes({{"XINVERSE", db::FieldType::character, 20, 0}},
                                                  {" " + pad("W+/R,Q", 20)}));
  // Choosing one module does not leave out the files shared by the suite: both VARN.DAT and the
  // colour file are still checked.
  CheckRun run = run_checker({suite.drive_arg(), "--module=VARNPOS"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_NE(run.out.find("\\VARN.DAT (" + (suite / "VARN.DAT").string() + "): error: damaged"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("no field XBINVERSE"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("XINVERSE \"W+/R,Q\": the character \"Q\" names no colour"), std::string::npos)
      << run.out;
  // An empty answer means no problem. Small letters and an empty slot are accepted, and this text
  // has exactly the five slots allowed; the next has six.
  EXPECT_EQ(colour_text_problem("W+/R,n/w,n/w,,n/w"), "");
  EXPECT_EQ(colour_text_problem("W,W,W,W,W,W"), "more than five colour slots");
}

}  // namespace
}  // namespace varn::check
