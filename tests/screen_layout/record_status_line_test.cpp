/*
 * Prints the record status over a marked row 24 and compares the whole row, so that both what is
 * written and what is left alone are checked. Two fields count: columns 28 to 36 for the deletion
 * mark and 58 to 78 for the position. The table is placed first, then the row is marked, then
 * show_record_status is called.
 */
#include "screen_layout/record_status_line.h"

#include <gtest/gtest.h>

#include "support/password_fixture.h"

namespace varn::testing {
namespace {

class RecordStatusLineTest : public PasswordTest {
 protected:
  // Fills row 24 so that a write where none belongs shows.
  void mark_row() {
    theme.colour(theme.colours.WHITE);
    platform.screen.say(24, 0, std::string(80, '#'));
  }
};

TEST_F(RecordStatusLineTest, EmptyTableShowsNoneAndLeavesTheMarkColumn) {
  platform.tables.create("EMPTY.DBF", {{"NAME", db::FieldType::character, 30, 0}});
  platform.tables.use("EMPTY.DBF");
  mark_row();
  show_record_status(platform);
  EXPECT_EQ(row_text(platform.screen, 24),
            "##########################################################<NONE>               #");
}

// <EOF> stands at the right end of its 21 columns, whereas <NONE> and 1/3 start at the left.
TEST_F(RecordStatusLineTest, PastTheLastRecordShowsEof) {
  make_module();
  platform.tables.go_bottom();
  platform.tables.skip(1);
  mark_row();
  show_record_status(platform);
  EXPECT_EQ(row_text(platform.screen, 24),
            "############################         #####################                <EOF>#");
}

TEST_F(RecordStatusLineTest, ShowsTheRecordPositionAndTheDeletedMark) {
  make_module();
  platform.tables.go_to(3);
  ASSERT_TRUE(platform.tables.rlock());
  platform.tables.delete_record();
  platform.tables.unlock();
  mark_row();
  show_record_status(platform);
  EXPECT_EQ(row_text(platform.screen, 24),
            "############################<DELETED>#####################3/3                  #");
  EXPECT_EQ(attr_hex(platform.screen, 24), hex(platform.screen.colour().standard(), 80));

  // The row is not marked anew: nine blanks must wipe out the <DELETED> of the call before.
  platform.tables.go_to(1);
  show_record_status(platform);
  EXPECT_EQ(row_text(platform.screen, 24),
            "############################         #####################1/3                  #");
}

}  // namespace
}  // namespace varn::testing
