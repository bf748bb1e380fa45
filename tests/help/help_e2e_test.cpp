// The help end to end: the built program in a real terminal (tmux) on the
// demo suite, a note typed and saved, read again, the manual opened from it
// at a chapter, and the saved note read back by the independent reader.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/end_to_end.h"
#include "support/python_reader.h"
#include "support/tmux_session.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;

TEST(HelpEndToEnd, NoteSavedReadAgainAndTheManualAtAChapter) {
  TmuxSession t;
  ASSERT_TRUE(t.ready()) << t.screen();
  ASSERT_TRUE(make_demo_suite(t.directory()));
  ASSERT_TRUE(start_at_pos_password_prompt(t));
  t.type("VARN");
  t.keys({"Enter"});
  ASSERT_TRUE(t.wait_for("BROWSE PASSWORDS")) << t.screen();

  // F1 in the browser: its key summary, then the notice of a new note.
  t.keys({"F1"});
  ASSERT_TRUE(t.wait_for("Special keys for 'moving around' the BROWSE screen are:")) << t.screen();
  t.keys({"Space"});
  ASSERT_TRUE(t.wait_for("No Online Help Messages Exist for this prompt...")) << t.screen();
  t.keys({"Space"});
  ASSERT_TRUE(t.wait_until_gone("No Online Help Messages")) << t.screen();
  // In pieces the type-ahead ring holds (15 keys), as a user types.
  t.type("Check the ");
  ASSERT_TRUE(t.wait_for("1/10")) << t.screen();
  t.type("exclude list ");
  ASSERT_TRUE(t.wait_for("1/23")) << t.screen();
  t.type("first.");
  ASSERT_TRUE(t.wait_for("1/29")) << t.screen();
  t.keys({"C-w"});
  ASSERT_TRUE(t.wait_until_gone("Ctrl W (Save Changes)")) << t.screen();
  ASSERT_TRUE(t.wait_for("BROWSE PASSWORDS")) << t.screen();

  // F1 again: the saved note; F1 in it opens the manual.
  t.keys({"F1"});
  ASSERT_TRUE(t.wait_for("the BROWSE screen are:")) << t.screen();
  t.keys({"Space"});
  ASSERT_TRUE(t.wait_for("Check the exclude list first.")) << t.screen();
  t.keys({"F1"});
  ASSERT_TRUE(t.wait_for("Esc (Exit)   F1 (Help)   F5 (Find)   PgUp/PgDn")) << t.screen();
  EXPECT_TRUE(t.wait_for("TABLE OF CONTENTS")) << t.screen();
  t.keys({"F5"});
  ASSERT_TRUE(t.wait_for("[ Select Chapter or Find A String ]")) << t.screen();
  ASSERT_TRUE(t.wait_for("RUNNING ON A NETWORK SHARE")) << t.screen();
  // The seventh chapter: HELP NOTES.
  t.keys({"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(t.wait_for("\u25a0 HELP NOTES")) << t.screen();
  EXPECT_THAT(t.screen(), HasSubstr("F1 gives help wherever the program waits for a key"));
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("Check the exclude list first.")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_until_gone("Ctrl W (Save Changes)")) << t.screen();
  t.keys({"Escape"});
  ASSERT_TRUE(t.wait_for("SELECT VARN MODULE")) << t.screen();
  t.keys({"Escape"});
  EXPECT_EQ(t.wait_for_exit(), 0) << t.screen();

  const std::string read =
      python_reader_output("tests/help/read_help_table.py", t.directory() / "VARN" / "VARNHELP.DBF");
  EXPECT_EQ(read, "VARNPAS|DBEDIT||Check the exclude list first.|" + today_iso() + "|MASTER\n");
}

}  // namespace
}  // namespace varn::testing
