#include "passwords/master_password_check.h"

#include <gtest/gtest.h>

#include "support/error_answers.h"
#include "support/password_fixture.h"

namespace varn::testing {
namespace {

class MasterPasswordCheckTest : public PasswordTest {
 protected:
  void SetUp() override {
    make_module();
    // Records 1-3 as FOPENPAS made them (MASTER / VARN, DEMO USER / DU, DEMOPW).
    add_user("MASTERS", "SECOND");   // 4
    add_user("master", "lower");     // 5
    add_user("MAST", "short");       // 6
    add_user("MASTER 2", "TWO");     // 7, marked below
    add_user("DEMO USER", "VARN");   // 8: the master's password, not a master
    platform.tables.go_to(7);
    ASSERT_TRUE(platform.tables.rlock());
    platform.tables.delete_record();
    platform.tables.unlock();
  }
};

TEST_F(MasterPasswordCheckTest, FindsTheFirstMasterRecordWhosePasswordMatches) {
  struct Case {
    const char* typed;
    uint32_t found;  // 0: none
  } cases[] = {
      {"VARN", 1},     {"  VARN ", 1},  {"VARN   ", 1}, {"varn", 0},   {"VAR", 0},
      {"VARNX", 0},    {"SECOND", 4},   {"lower", 0},   {"short", 0},  {"TWO", 7},
      {"DU", 0},       {"", 0},         {"       ", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
    platform.tables.go_top();
    EXPECT_EQ(master_password_matches(platform, c.typed), c.found != 0);
    if (c.found != 0) {
      EXPECT_EQ(platform.tables.recno(), c.found);
    } else {
      EXPECT_TRUE(platform.tables.eof());
    }
  }
}

TEST_F(MasterPasswordCheckTest, SearchesFromTheFirstRecordWhereverThePointerStands) {
  platform.tables.go_to(8);
  EXPECT_TRUE(master_password_matches(platform, "VARN"));
  EXPECT_EQ(platform.tables.recno(), 1u);
}

TEST_F(MasterPasswordCheckTest, TableWithoutAPasswordFieldIsARuntimeError) {
  platform.tables.close();
  db::WorkAreas& t = platform.tables;
  t.create("\\VARNPOS\\ODD.DBF", {{"NAME", db::FieldType::character, 30, 0}});
  t.use("\\VARNPOS\\ODD.DBF");
  std::string error;
  ErrorAnswers::install(platform.errors).undefined = [&](const RuntimeError& e) -> ErrorReply {
    error = e.name;
    throw Break{"undefined"};
  };
  EXPECT_THROW(master_password_matches(platform, "VARN"), Break);
  EXPECT_EQ(error, "PASSWORD");
}

}  // namespace
}  // namespace varn::testing
