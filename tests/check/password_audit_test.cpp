// The password audit of varnpas-check: the warnings of kind weak-password,
// with the settings' own default and sample passwords, and never a password
// in the report.
#include <gtest/gtest.h>

#include "check/check_fixture.h"
#include "check/password_audit.h"
#include "platform/db/dbf_table.h"

namespace varn::check {
namespace {

// The weak-password lines of the report, each from "warning: " on.
std::vector<std::string> audit_lines(const std::string& report) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < report.size()) {
    const size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    // Only warnings told of the password table are taken. The one about a user stored more than
    // once is left out, since some tables here repeat a user on purpose.
    const size_t warning = line.find("VARNPAS.CFG): warning: ");
    if (warning != std::string::npos && line.find("stored more than once") == std::string::npos)
      lines.push_back(line.substr(line.find("warning: ")));
    // Without a newline at the end, end is npos and end + 1 would wrap to 0, starting the report
    // over for ever.
    at = end == std::string::npos ? report.size() : end + 1;
  }
  return lines;
}

// Calls run_check within the test process, with the given variables as its whole environment, so
// an empty list leaves the settings at their defaults.
CheckRun run_with(const CheckSuite& suite, std::vector<std::string> variables, bool json = false) {
  std::vector<std::string> args = {"varnpas-check", suite.drive_arg(), "--module", "VARNPOS"};
  if (json) args.push_back("--json");
  // These pointers reach into the strings of args and variables, so neither vector may grow once
  // they are taken. Both arrays end in a null pointer, which the count passed to run_check leaves
  // out.
  std::vector<char*> argv, env;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& v : variables) env.push_back(v.data());
  env.push_back(nullptr);
  FILE* out = std::tmpfile();
  FILE* err = std::tmpfile();
  CheckRun run;
  run.status = run_check(static_cast<int>(args.size()), argv.data(), env.data(), out, err);
  run.out = read_stream(out);
  run.err = read_stream(err);
  return run;
}

TEST(PasswordAudit, AFreshTableStillHasTheDefaultAndSamplePasswords) {
  CheckSuite suite;
  // Both DEMO USER records hold a sample password, which gives "2 records, the first: record 2";
  // CLERK's K3Y is neither a default nor a sample here and draws no warning.
  suite.write_passwords(
      {{"MASTER", "VARN"}, {"DEMO USER", "DU"}, {"DEMO USER", "DEMOPW"}, {"CLERK", "K3Y"}});
  const CheckRun run = run_with(suite, {});
  EXPECT_EQ(run.status, kExitSound) << run.out;  // warnings only
  // Comparing whole vectors also fixes the number and the order of the warnings.
  EXPECT_EQ(audit_lines(run.out),
            (std::vector<std::string>{"warning: the master record (record 1, \"MASTER\") still "
                                      "signs in with the default master password "
                                      "of the settings (master_password)",
                                      "warning: the sample user \"DEMO USER\" (sample_user) is "
                                      "still there with a sample password "
                                      "(2 records, the first: record 2)"}))
      << run.out;

  // With other settings, the same table is judged by those.
  const CheckRun other =
      run_with(suite, {"VARNPAS_MASTER_PASSWORD=K3Y", "VARNPAS_SAMPLE_USER=CLERK",
                       "VARNPAS_SAMPLE_PASSWORD_1=X", "VARNPAS_SAMPLE_PASSWORD_2=K3Y"});
  // MASTER's VARN is no longer the default and DEMO USER no longer the sample user, so only record
  // 4 is left. Its K3Y is now the master password too, but that warning is about the master record
  // alone.
  EXPECT_EQ(audit_lines(other.out),
            (std::vector<std::string>{
                "warning: the sample user \"CLERK\" (sample_user) is still there with a "
                "sample password (1 record, record 4)"}))
      << other.out;
}

TEST(PasswordAudit, BlankNamedAndSharedPasswordsAreCountedWithoutAPasswordInTheReport) {
  CheckSuite suite;
  // ANNA and IDA are the blank ones, and do not count as sharing a password. BERT and the last row
  // match their names although the case differs. SH4RED, with three users, and TW1CE, with two,
  // make the 2 shared passwords: passwords are counted, not users.
  suite.write_passwords({{"MASTER", "M4ST3R!"},
                         {"ANNA", ""},
                         {"BERT", "bert"},
                         {"CARL", "SH4RED"},
                         {"DORA", "SH4RED"},
                         {"EMIL", "SH4RED"},
                         {"FRED", "TW1CE"},
                         {"GUS", "TW1CE"},
                         {"HANS", "ALONE1"},
                         {"HANS", "ALONE1"},  // one user stored twice shares with nobody
                         {"IDA", "      ", true},
                         {"master", "MASTER"}});
  const CheckRun run = run_with(suite, {});
  EXPECT_EQ(audit_lines(run.out),
            (std::vector<std::string>{
                "warning: 2 users with a blank password (the first: record 2, \"ANNA\")",
                "warning: 2 users whose password is their name (the first: record 3, \"BERT\")",
                "warning: 2 passwords are each shared by several users"}))
      << run.out;
  const CheckRun json = run_with(suite, {}, true);
  EXPECT_NE(json.out.find("\"kind\":\"weak-password\""), std::string::npos) << json.out;
  // Both forms of the report are searched for the scrambled password as well as the plain one. An
  // empty password could not stand in this list, as find would match it in any text.
  for (const std::string& report : {run.out, json.out}) {
    for (const char* password : {"M4ST3R!", "SH4RED", "TW1CE", "ALONE1"}) {
      EXPECT_EQ(report.find(password), std::string::npos) << password;
      EXPECT_EQ(report.find(scramble_password(password)), std::string::npos) << password;
    }
  }
}

// Read in one part or several, whether each part holds its passwords or
// not (then the table is read again in passes), the count is the same.
TEST(PasswordAudit, ATableOfManyPasswordsIsCountedAlikeInPartsAndPasses) {
  CheckSuite suite;
  std::vector<PasswordRow> rows = {{"MASTER", "M4ST3R!"}};
  // Every tenth i, from 0 to 290, gives its password to a second user: 30 shared passwords. With
  // the master that makes 331 records and 301 different passwords.
  for (int i = 0; i < 300; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"USER " + n, "P" + n});
    if (i % 10 == 0) rows.push_back({"OTHER " + n, "P" + n});  // 30 shared
  }
  suite.write_passwords(rows);
  auto table = db::DbfTable::open_for_reading(suite / "VARNPOS/VARNPAS.CFG");
  ASSERT_TRUE(table) << table.status().to_string();
  const uint32_t count = (*table)->record_count();
  const Settings settings;
  // At one password to a slot, 64 slots are too few for these records even when they are split
  // into three parts, so the smallest size exercises the repeated reading.
  for (size_t slots : {kAuditSlots, size_t{1024}, size_t{64}}) {
    for (unsigned parts : {1u, 3u}) {
      SCOPED_TRACE(std::to_string(slots) + " slots, " + std::to_string(parts) + " parts");
      std::vector<PasswordAudit> audits;
      for (unsigned p = 0; p < parts; ++p) audits.emplace_back(settings, parts, slots);
      std::string record;
      for (uint32_t r = 1; r <= count; ++r) {
        ASSERT_TRUE((*table)->read_record(r, record));
        // Deals the records out in consecutive runs: with 3 parts, 1 to 111 go to part 0, 112 to
        // 221 to part 1 and 222 to 331 to part 2. Without the - 1, record 331 would land in part
        // 3, past the end. Byte 0 of a record is the deletion flag, so the name starts at 1 and
        // the 7 bytes of the password at 31.
        audits[(r - 1) * parts / count].add(r, record.substr(1, 30), record.substr(31, 7));
      }
      Findings findings;
      // The open table is passed along with the audits because passwords that a part could not
      // hold have to be read from it again.
      PasswordAudit::report(audits, **table, 0, 1,
                            {"\\VARNPOS\\VARNPAS.CFG", suite / "VARNPOS/VARNPAS.CFG"}, findings);
      // The master password is not the default, and no row is blank, named after its user or the
      // sample user, so the shared count must be the only finding. The assertion stops the test
      // before list()[0] is read from an empty list.
      ASSERT_EQ(findings.list().size(), 1u);
      EXPECT_EQ(findings.list()[0].message, "30 passwords are each shared by several users");
    }
  }
}

}  // namespace
}  // namespace varn::check
