// The context help in a whole program session: F1 bound by the password
// browser reaches the help in the browser, in the record form and at the
// module menu, each with its own help key.
#include <gtest/gtest.h>

#include "error_handling/error_procedures.h"
#include "main_menu/main_routine.h"
#include "main_menu/subsystems.h"
#include "passwords/password_table_open.h"
#include "suite/help_table.h"
#include "support/session_fixture.h"

namespace varn::shell_testing {
namespace {

struct Note {
  std::string key, note, lastdate, lastuser;
};

std::vector<Note> notes(Platform& platform) {
  std::vector<Note> out;
  db::WorkAreas& t = platform.tables;
  t.select(200);
  t.use("\\VARN\\VARNHELP", false);
  for (t.go_top(); !t.eof(); t.skip()) {
    out.push_back({std::get<std::string>(t.get("MODULE")) + std::get<std::string>(t.get("CALLPRG")) +
                       std::get<std::string>(t.get("HELPVAR")),
                   std::get<std::string>(t.get("HELP_NOTE")), std::get<Date>(t.get("LASTDATE")).dtos(),
                   std::get<std::string>(t.get("LASTUSER"))});
  }
  t.close();
  return out;
}

TEST(HelpInTheProgram, BrowserRecordFormAndMenuEachHaveTheirNote) {
  Session s;
  wire_subsystems(s.program);
  register_error_procedures(s.platform, s.theme, s.error_report, s.program.subsystems);
  Platform& p = s.platform;
  std::filesystem::create_directories(s.drive / "VARNPOS");
  std::filesystem::create_directories(s.drive / "VARN");
  p.tables.create(kHelpTableHome, help_table_structure());
  p.tables.set_exclusive(false);
  ASSERT_TRUE(open_password_table(s.platform, "\\VARNPOS\\"));
  p.tables.close_all();
  p.tables.set_exclusive(true);

  // F1 at the menu before any browser does nothing.
  s.keys({key::kF1, key::kDown, key::kDown, key::kEnter, "VARN", key::kEnter,
          // The browser: the browse summary, the notice, a note saved.
          key::kF1, "x", "x", "Browser note", key::kCtrlW,
          // The record form: no summary; the notice; left with Esc.
          key::kF2, key::kF1, "x", key::kEscape, key::kEscape,
          // Back at the menu: the option-box summary, the notice, saved.
          key::kEscape, key::kF1, "x", "x", key::kCtrlW,
          // F1 in the browser again: the saved note, kept with Esc.
          key::kEnter, "VARN", key::kEnter, key::kF1, "x", s.kSnapshotKey, key::kEscape, key::kEscape,
          key::kEscape});
  run_program(s.program);
  ASSERT_TRUE(s.error_report.break_message.empty()) << s.error_report.break_message;
  EXPECT_EQ(s.term.pending(), 0u);

  const std::vector<Note> n = notes(p);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0].key, "VARNPAS   DBEDIT              ");
  EXPECT_EQ(n[0].note, "Browser note");
  EXPECT_EQ(n[0].lastdate, s.clock.local().date.dtos());
  EXPECT_EQ(n[0].lastuser.substr(0, 6), "MASTER");
  EXPECT_EQ(n[1].key, "VARNPAS   PASFUNCT  ARRTEMP1  ");
  EXPECT_EQ(n[1].note, "");
  EXPECT_EQ(n[1].lastdate, "        ");
  EXPECT_EQ(n[2].key, "VARNPAS   ACHOICE             ");
  // Nobody is signed in at the menu: the last sign-in's name.
  EXPECT_EQ(n[2].lastuser, n[0].lastuser);

  // The second visit's editor showed the saved note, under the MEMOEDIT wait state.
  ASSERT_EQ(s.snapshots.size(), 1u);
  EXPECT_EQ(s.wait_states[0].routine, "MEMOEDIT");
  EXPECT_EQ(row_text(s.snapshots[0], 2, 1, 12), "Browser note");
}

}  // namespace
}  // namespace varn::shell_testing
