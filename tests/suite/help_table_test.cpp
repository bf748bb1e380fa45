#include "suite/help_table.h"

#include <gtest/gtest.h>

#include "platform/db/dbf_header.h"

namespace varn {
namespace {

TEST(HelpTable, TheKeyPadsAndCutsEachPartToTen) {
  EXPECT_EQ(help_key("VARNPAS", "PASEDIT", "NAME"), "VARNPAS   PASEDIT   NAME      ");
  EXPECT_EQ(help_key("", "", ""), std::string(30, ' '));
  EXPECT_EQ(help_key("VARNPAS", "A_LONG_ROUTINE", "VARIABLE_X"), "VARNPAS   A_LONG_ROUVARIABLE_X");
}

// Every module reads the table at the same offsets: the layout's header is
// the one the suite's tables have.
TEST(HelpTable, TheStructureMakesTheSuitesHeader) {
  const std::string header = db::DbfHeader::encode(help_table_structure(), Date::from_ymd(2024, 5, 6), 0);
  auto decoded = db::DbfHeader::decode(header);
  ASSERT_TRUE(decoded.is_ok()) << decoded.status().message();
  EXPECT_EQ(decoded->record_length, 79);
  EXPECT_EQ(decoded->header_length, 32 + 6 * 32 + 2);
  ASSERT_EQ(decoded->fields.size(), 6u);
  EXPECT_EQ(decoded->fields[3].spec.name, "HELP_NOTE");
  EXPECT_EQ(decoded->fields[3].offset, 31);
}

}  // namespace
}  // namespace varn
