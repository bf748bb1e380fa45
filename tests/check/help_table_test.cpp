// Help tables that varnpas cannot use, or uses otherwise than meant, each
// with the finding the check gives; and indexes that varnpas uses, which
// pass.
#include <gtest/gtest.h>

#include "check/check_fixture.h"
#include "platform/db/ntx_verifier.h"

namespace varn::check {
namespace {

using db::FieldType;
using testing::read_bytes;

const std::vector<HelpRow> kRows{{"VARNPAS", "PASEDIT", "NAME", "Type the user's name."},
                                 {"VARNPAS", "PASEDIT", "PASSWORD", ""},
                                 {"VARNPOS", "SALE", "AMOUNT", "A note."}};

// The help table's fields with one changed (type 0: removed).
std::vector<db::FieldSpec> fields_with(const std::string& name, FieldType type, int length) {
  std::vector<db::FieldSpec> fields;
  for (db::FieldSpec f : help_fields()) {
    if (f.name == name) {
      if (type == FieldType{}) continue;
      f.type = type;
      f.length = length;
    }
    fields.push_back(f);
  }
  return fields;
}

struct HelpCase {
  const char* what;
  std::vector<db::FieldSpec> fields;
  std::vector<HelpRow> rows;
  std::string index_key;
  int status;
  const char* words;  // in the report; "" for no finding of the help table at all
};

TEST(CheckHelpTable, EachDamagedHelpTableGivesItsFinding) {
  auto dup = kRows;
  dup.push_back(kRows[0]);
  dup.push_back({"VARNPOS", "SALE", "AMOUNT", ""});
  const HelpCase cases[] = {
      {"sound", help_fields(), kRows, "MODULE+CALLPRG+HELPVAR", kExitSound, ""},
      {"no LASTUSER", fields_with("LASTUSER", FieldType{}, 0), kRows, "MODULE+CALLPRG+HELPVAR", kExitProblems,
       "error: no field LASTUSER: the first note saved ends on the error screen"},
      {"no MODULE", fields_with("MODULE", FieldType{}, 0), kRows, "MODULE+CALLPRG+HELPVAR", kExitProblems,
       "error: no field MODULE: F1 ends on the error screen"},
      {"MODULE 8 wide", fields_with("MODULE", FieldType::character, 8), kRows, "MODULE+CALLPRG+HELPVAR",
       kExitProblems,
       "error: the field MODULE is 8 characters wide, varnpas needs exactly 10: the help key's parts are 10 "
       "characters each, so every F1 adds a new record and saved notes are never found again"},
      {"HELPVAR 12 wide", fields_with("HELPVAR", FieldType::character, 12), kRows, "MODULE+CALLPRG+HELPVAR",
       kExitProblems, "the field HELPVAR is 12 characters wide, varnpas needs exactly 10"},
      {"notes as text", fields_with("HELP_NOTE", FieldType::character, 10), kRows, "MODULE+CALLPRG+HELPVAR",
       kExitProblems, "error: the field HELP_NOTE is text (C), not memo (M): F1 ends on the error screen"},
      {"date as text", fields_with("LASTDATE", FieldType::character, 8), kRows, "MODULE+CALLPRG+HELPVAR",
       kExitProblems, "error: the field LASTDATE is text (C), not date (D): the first note saved ends"},
      {"narrow LASTUSER", fields_with("LASTUSER", FieldType::character, 10), kRows, "MODULE+CALLPRG+HELPVAR",
       kExitSound,
       "warning: the field LASTUSER is 10 characters wide, varnpas writes 30: the name of the user who saved a "
       "note is cut"},
      {"two records of one key", help_fields(), dup, "MODULE+CALLPRG+HELPVAR", kExitProblems,
       "error: 2 help keys are stored in more than one record (the first: \"VARNPAS   PASEDIT   NAME      \" in "
       "records 1, 4): the help shows the note of record 1 only"},
      {"two records of one key, no index", help_fields(), dup, "", kExitProblems,
       "error: 2 help keys are stored in more than one record (the first: \"VARNPAS   PASEDIT   NAME      \" in "
       "records 1, 4): the help shows the note of record 1 only"},
      {"an index another tool made on the same key", help_fields(), kRows, "module + callprg + helpvar",
       kExitSound, ""},
      {"an index on the key in other words", help_fields(), kRows, "MODULE+CALLPRG+HELPVAR+\"\"", kExitSound, ""},
      {"an index still naming the progress bar", help_fields(), kRows, "MODULE+CALLPRG+HELPVAR+FCINDEX()",
       kExitProblems,
       "\\VARN\\VARNHELP.NTX (%/VARN/VARNHELP.NTX): error: the stored key expression "
       "\"MODULE+CALLPRG+HELPVAR+FCINDEX()\" still names the progress bar's FCINDEX()"},
      {"an index on another key", help_fields(), kRows, "CALLPRG+MODULE+HELPVAR", kExitProblems,
       "the index is on \"CALLPRG+MODULE+HELPVAR\", not on MODULE+CALLPRG+HELPVAR"},
      {"an index with a literal in the key", help_fields(), kRows, "\"VARNPAS   \"+CALLPRG+HELPVAR", kExitProblems,
       "not on MODULE+CALLPRG+HELPVAR"},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.what);
    CheckSuite suite;
    suite.write_help(c.rows, c.fields, c.index_key.empty() ? "MODULE+CALLPRG+HELPVAR" : c.index_key);
    if (c.index_key.empty()) std::filesystem::remove(suite / "VARN/VARNHELP.NTX");
    const CheckRun run = run_checker({suite.drive_arg()});
    EXPECT_EQ(run.status, c.status) << run.out;
    std::string words = c.words;
    if (const size_t at = words.find('%'); at != std::string::npos) words.replace(at, 1, suite.root().string());
    if (words.empty()) {
      EXPECT_EQ(run.out.find("VARNHELP"), std::string::npos) << run.out;
    } else {
      EXPECT_NE(run.out.find(words), std::string::npos) << run.out;
    }
  }
}

TEST(CheckHelpTable, AnIndexLeftByACutOffBuildIsBuiltAgain) {
  CheckSuite suite;
  suite.write_help(kRows, help_fields(), "MODULE+CALLPRG+HELPVAR+FCINDEX()");
  const CheckRun run = run_checker({suite.drive_arg(), "--repair"});
  EXPECT_EQ(run.status, kExitSound) << run.out;
  EXPECT_NE(run.out.find("repaired: build the index again"), std::string::npos) << run.out;
  auto verified = db::verify_ntx(suite / "VARN/VARNHELP.NTX");
  ASSERT_TRUE(verified.is_ok()) << verified.status().to_string();
  EXPECT_EQ(verified->header.expression, "MODULE+CALLPRG+HELPVAR");
}

// Rows 1..n, each with a help key of its own in record order.
std::vector<HelpRow> numbered_rows(int n) {
  std::vector<HelpRow> rows;
  for (int r = 1; r <= n; ++r) rows.push_back({"VARNPAS", "R" + std::to_string(1'000'000 + r), "V", ""});
  return rows;
}

// The check of the suite finds problems, these words among them.
void expect_problem(const CheckSuite& suite, const std::string& words) {
  const CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitProblems) << run.out;
  EXPECT_NE(run.out.find(words), std::string::npos) << run.out;
}

// An index of megabytes is walked in parts side by side: what it finds is
// what one walk finds, the repeated keys named in record order.
TEST(CheckHelpTable, ALargeIndexGivesTheFindingsOfASmallOne) {
  std::vector<HelpRow> rows = numbered_rows(150'000);
  CheckSuite suite;
  suite.write_help(rows);
  ASSERT_GT(std::filesystem::file_size(suite / "VARN/VARNHELP.NTX"), 4u << 20);
  const CheckRun sound = run_checker({suite.drive_arg()});
  EXPECT_EQ(sound.status, kExitSound) << sound.out;
  EXPECT_EQ(sound.out.find("VARNHELP"), std::string::npos) << sound.out;

  // Keys stored twice, the first of them in key order far into the table.
  rows[149'999] = rows[120'000];
  rows[80'000] = rows[100'000];
  rows[10] = rows[140'000];
  suite.write_help(rows);
  expect_problem(suite,
                 "error: 3 help keys are stored in more than one record (the first: \"VARNPAS   R1100001  V         \" "
                 "in records 80001, 100001)");
}

// A table of hundreds of thousands is read in parts side by side: the note
// two records name is told of the later record, as one read in order
// tells it, though the later one's part may come to it first.
TEST(CheckHelpTable, ANoteTwoRecordsNameIsToldOfTheLaterOneWhenReadInParts) {
  std::vector<HelpRow> rows = numbered_rows(200'000);
  rows[99'999].note = "The note of record 100000.";
  rows[100'000].note = "The note of record 100001.";
  CheckSuite suite;
  suite.write_help(rows);
  std::string table = read_bytes(suite / "VARN/VARNHELP.DBF");
  table.replace(help_note_at(table, 100'000), 10, "         1");  // record 100001 names record 100000's note
  testing::write_bytes(suite / "VARN/VARNHELP.DBF", table);
  expect_problem(suite,
                 "1 record's note in \\VARN\\VARNHELP.DBF shares blocks with another note (the first: record 100001, "
                 "block 1)");
}

// varnpas uses the help table of \VARN\, else the root's: both are checked.
TEST(CheckHelpTable, TheRootsHelpTableIsCheckedBesideVarns) {
  CheckSuite suite;
  suite.write_help(kRows, fields_with("MODULE", FieldType::character, 8), "MODULE+CALLPRG+HELPVAR", "");
  const CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_EQ(run.status, kExitProblems) << run.out;
  EXPECT_NE(run.out.find("\\VARNHELP.DBF (" + (suite / "VARNHELP.DBF").string() +
                         "): error: the field MODULE is 8 characters wide"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("\\VARN\\VARNHELP"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace varn::check
