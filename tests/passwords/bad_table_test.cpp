// Password tables that other programs or accidents left in a state the
// program cannot use: each is a run-time error, nothing is written, and the
// process never crashes.
#include <gtest/gtest.h>

#include "error_handling/error_procedures.h"
#include "passwords/password_browser.h"
#include "suite/password_table.h"
#include "support/password_fixture.h"

namespace varn::testing {
namespace {

class BadTableTest : public PasswordTest {};

TEST_F(BadTableTest, UnusableTablesAreRuntimeErrorsAndStayAsTheyWere) {
  // A good table to damage, and tables lacking one of the fields the check reads.
  make_module();
  platform.tables.close_all();
  const std::string good = read_bytes(pos_table());
  auto without = [&](std::string_view missing) {
    std::vector<db::FieldSpec> fields;
    for (const PasswordField& f : kPasswordFields)
      if (f.name != missing)
        fields.push_back({std::string(f.name), static_cast<db::FieldType>(f.type), f.length, 0});
    platform.tables.create("\\BUILD.DBF", fields);
    const std::string bytes = read_bytes(drive / "BUILD.DBF");
    std::filesystem::remove(drive / "BUILD.DBF");
    return bytes;
  };
  const struct {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"not a table", "This is a letter, not a table.\r\n" + std::string(400, 'x'),
       "FOPENPAS line"},
      {"cut in its second record", good.substr(0, 290 + 130 + 60), "FOPENPAS line"},
      {"cut in its header", good.substr(0, 100), "FOPENPAS line"},
      {"empty file", "", "FOPENPAS line"},
      {"no NAME field", without("NAME"), "undefined identifier NAME"},
      {"no PASSWORD field", without("PASSWORD"), "undefined identifier PASSWORD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform.tables.close_all();
    write_bytes(pos_table(), c.bytes);
    sign_in();
    bool broke = false;
    try {
      if (open_password_table(platform, kPos))
        run_password_browser(platform, theme, session, context_help, kPos);
    } catch (const Break& b) {
      broke = true;
      EXPECT_NE(b.message.find(c.error), std::string::npos) << b.message;
    }
    EXPECT_TRUE(broke);
    platform.tables.close_all();
    EXPECT_EQ(read_bytes(pos_table()), c.bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drive / "VARNPOS"),
                            std::filesystem::directory_iterator()), 1);
    // Keys the break left unread are not the next case's.
    platform.keyboard.discard_typeahead();
    while (term.pending() > 0) platform.keyboard.inkey(std::chrono::seconds(1));
  }
}

TEST_F(BadTableTest, TheErrorProceduresShowTheErrorAndLogIt) {
  register_error_procedures(platform, theme, error_report, subsystems);
  std::filesystem::create_directories(drive / "VARNPOS");
  const std::string bytes = "This is a letter, not a table.\r\n" + std::string(400, 'x');
  write_bytes(pos_table(), bytes);
  EXPECT_THROW(open_password_table(platform, kPos), Break);
  EXPECT_EQ(read_bytes(pos_table()), bytes);
  const std::string log = read_bytes(drive / "VARNERR.TXT");
  EXPECT_NE(log.find("** Error: Proc FOPENPAS line "), std::string::npos) << log;
}

}  // namespace
}  // namespace varn::testing
