// The main routine as a user meets it: the module menu, the install
// dialogue and the ways out, on a headless terminal.
#include "shell/varnpas.h"

#include <gtest/gtest.h>

#include "platform/files/variable_file.h"
#include "shell/module_table.h"
#include "shell/subsystems.h"
#include "support/session_fixture.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::repeat;

using key::kDown;
using key::kEnd;
using key::kEnter;
using key::kEscape;

// Put among the queued keys, it keeps a copy of the screen in snapshots and the place of the wait
// in wait_states. The tests need it because VARNPAS returns when the program has ended and the
// screen has moved on.
constexpr int kSnap = Session::kSnapshotKey;
constexpr Attribute kMenuEntry = 0x0F;      // WHITE: bright white on black
constexpr Attribute kMenuHighlight = 0x70;  // its enhanced pair: black on white

// The text of the menu window's row r (0-based), trailing blanks cut.
std::string menu_row(const Screen& s, int r) {
  // Window rows 0 to 14 are screen rows 3 to 17, and columns 2 to 36 lie inside the frame at 1 and
  // 37.
  std::string text = row_text(s, 3 + r, 2, 36);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The window row on which the highlight stands, or -1.
int highlighted_row(const Screen& s) {
  for (int r = 0; r < 15; ++r) {
    if (s.at(3 + r, 2).attr == kMenuHighlight) return r;
  }
  return -1;
}

// Failures come back as words in angle brackets, which match no directory the tests expect and so
// name the cause in the failure message.
std::string directory_setting(const std::string& varn_dat, const std::string& name) {
  const std::vector<uint8_t> bytes(varn_dat.begin(), varn_dat.end());
  auto decoded = decode_variables(bytes);
  if (!decoded) return "<corrupt>";
  for (const MemoryVariable& v : *decoded) {
    if (v.name == name) return is_text(v.value) ? std::get<std::string>(v.value) : "<not text>";
  }
  return "<missing>";
}

// With a table in its directory a module goes to the password screens; without one the install
// dialogue opens and takes the keys queued next.
void install_every_default_table(Session& s) {
  for (const char* dir : {"VARN", "VARNINV", "VARNPOS", "VARNTB", "VARNAR", "VARNAP", "VARNGL",
                          "VARNLU", "VARNPAY", "VARNQUO", "VARNBO", "VARNMRP", "VARNPB", "VARNBAR",
                          "VARNX", "VARNEOP", "VARNRPT", "VARNGR", "VARNCON", "VARNMEM", "VARNORD",
                          "VARNLOG"}) {
    s.install_table(dir);
  }
}

TEST(Varnpas, FirstStartShowsTheMenuOnItsFirstEntryAndWritesVarnDat) {
  Session s;
  // The keys are queued before the call, as VARNPAS runs until the program ends; the last one
  // leads out of the menu.
  s.keys({kSnap, kEscape});
  VARNPAS(*s.program);

  ASSERT_EQ(s.snapshots.size(), 1u);
  const Screen& menu = s.snapshots[0];
  EXPECT_EQ(menu_row(menu, 0), "VARN Menu");
  EXPECT_EQ(menu_row(menu, 1), "Inventory, Purchasing, Receiving");
  EXPECT_EQ(menu_row(menu, 14), "Index");
  EXPECT_EQ(highlighted_row(menu), 0);
  EXPECT_EQ(menu.at(4, 2).attr, kMenuEntry);
  EXPECT_EQ(row_text(menu, 2, 1, 37), "╔" + repeat("═", 7) + "[ SELECT VARN MODULE ]" + repeat("═", 6) + "╗");
  EXPECT_EQ(s.wait_states[0].routine, "ACHOICE");
  EXPECT_FALSE(menu.cursor_visible());
  EXPECT_EQ(s.varn_dat().size(), 912u);
  EXPECT_EQ(s.program->D_MODULE, "VARNPAS");
}

TEST(Varnpas, EscapeLeftAndRightEndWithTheStartingScreenScrolledUp) {
  for (int way_out : {key::kEscape, key::kLeft, key::kRight}) {
    SCOPED_TRACE(way_out);
    Session s;
    Screen& screen = s.platform->screen;
    // The two marks show a scroll by one row: the bottom text moves from row 24 to 23, the top
    // text is gone, and row 24 is left blank with the cursor at its start.
    screen.say(0, 0, "top row at start");
    screen.say(24, 0, "bottom row at start");
    s.keys({way_out});
    VARNPAS(*s.program);

    EXPECT_EQ(row_text(screen, 0, 0, 15), std::string(16, ' '));
    EXPECT_EQ(row_text(screen, 23, 0, 18), "bottom row at start");
    EXPECT_EQ(row_text(screen, 24), std::string(80, ' '));
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 0);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.colour().standard(), 0x0F);  // WHITE
    EXPECT_EQ(s.mouse_on, 1);
    EXPECT_EQ(s.mouse_off, 1);
    EXPECT_TRUE(s.program->break_message.empty());
    EXPECT_EQ(s.term.pending(), 0u);
  }
}

TEST(Varnpas, MenuReopensOnTheModuleLastChosen) {
  struct Case {
    int module;
    int top_entry;      // the module shown on the window's first row
    int highlight_row;  // window row of the highlight
  };
  // The window holds 15 of the 22 modules, so its first row goes no further than module 22 - 15 +
  // 1 = 8. Up to there the chosen module stands on the first row; past it the highlight moves down
  // instead: module 20 gives row 20 - 8 = 12.
  const Case cases[] = {{1, 1, 0}, {8, 8, 0}, {9, 8, 1}, {20, 8, 12}, {22, 8, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Session s;
    install_every_default_table(s);
    for (int i = 1; i < c.module; ++i) s.keys({kDown});
    s.keys({kEnter, kSnap, kEscape});
    VARNPAS(*s.program);

    ASSERT_EQ(s.snapshots.size(), 1u);
    const Screen& menu = s.snapshots[0];
    EXPECT_EQ(menu_row(menu, 0), ModuleTable::modules()[c.top_entry - 1].title);
    EXPECT_EQ(highlighted_row(menu), c.highlight_row);
    EXPECT_EQ(s.mouse_on, 2);
    ASSERT_EQ(s.fopenpas_calls.size(), 1u);
    // Both calls get the same directory.
    EXPECT_EQ(s.fopenpas_calls, s.pasedit_calls);
  }
}

TEST(Varnpas, ModuleWithATableGoesToThePasswordScreensInCapitals) {
  Session s;
  s.install_table("VARNMEM");
  for (int i = 1; i < 20; ++i) s.keys({kDown});
  s.keys({kEnter, kSnap, kEscape});
  VARNPAS(*s.program);

  EXPECT_EQ(s.fopenpas_calls, std::vector<std::string>{"\\VARNMEM\\"});
  EXPECT_EQ(s.pasedit_calls, std::vector<std::string>{"\\VARNMEM\\"});
  ASSERT_EQ(s.snapshots.size(), 1u);
  EXPECT_EQ(menu_row(s.snapshots[0], 12), "Membership");
  EXPECT_EQ(menu_row(s.snapshots[0], 14), "Shipping Log");
  EXPECT_EQ(highlighted_row(s.snapshots[0]), 12);
  EXPECT_EQ(s.snapshots[0].at(15, 2).attr, kMenuHighlight);
}

TEST(Varnpas, TableInUseElsewhereSkipsThePasswordScreens) {
  Session s;
  s.install_table("VARNPOS");
  // The table is there but cannot be opened, so the editing call must not follow.
  s.fopenpas_answer = false;
  s.keys({kDown, kDown, kEnter, kSnap, kEscape});
  VARNPAS(*s.program);

  EXPECT_EQ(s.fopenpas_calls.size(), 1u);
  EXPECT_TRUE(s.pasedit_calls.empty());
  ASSERT_EQ(s.snapshots.size(), 1u);
  // The menu as it stood at the choice: on entry 3, no box over rows 12-16.
  EXPECT_EQ(highlighted_row(s.snapshots[0]), 0);
  EXPECT_EQ(menu_row(s.snapshots[0], 0), "POS, Point of Sale");
  // Window row 10 holds module 3 + 10 = 13 and is screen row 13, inside the rows the install box
  // covers, so its text shows that no box is left.
  EXPECT_EQ(menu_row(s.snapshots[0], 10), "Price Books, Lists");
}

TEST(Varnpas, InstallDialogueAsksAboutTheChosenModule) {
  Session s;
  s.keys({kDown, kDown, kEnter, kSnap, "N", kEscape});
  VARNPAS(*s.program);

  ASSERT_EQ(s.snapshots.size(), 1u);
  const Screen& d = s.snapshots[0];
  EXPECT_EQ(row_text(d, 12, 1, 78), "╔" + repeat("═", 76) + "╗");
  EXPECT_EQ(row_text(d, 16, 1, 78), "╚" + repeat("═", 76) + "╝");
  EXPECT_EQ(row_text(d, 13, 5, 50), "Passwords Not Installed In: POS, Point of Sale");
  // The fixed words take 28 columns from column 5, so the module's title starts at 33. It blinks,
  // and the words before it do not.
  EXPECT_EQ(d.at(13, 33).attr, 0x8F);  // WBLINK: blinking bright white on black
  EXPECT_EQ(d.at(13, 5).attr, 0x0F);
  EXPECT_EQ(row_text(d, 15, 5, 19), "Install?  (Y/N)");
  EXPECT_EQ(d.at(15, 16).attr, kMenuHighlight);  // the prompt starts on "Y"
  EXPECT_EQ(d.at(15, 18).attr, kMenuEntry);
  EXPECT_EQ(s.wait_states[0].routine, "VARNPAS");
  EXPECT_EQ(s.wait_states[0].variable, "X");
}

TEST(Varnpas, DeclinedInstallBringsTheMenuBackOnTheNextModule) {
  struct Case {
    const char* what;
    std::vector<Keys> to_module;
    std::vector<Keys> answer;
    int highlight_row;
    const char* highlighted;
  };
  // Module 3 stays on the window's first row and the highlight moves on to module 4, on row 1.
  // Module 22 has no next one, so there the highlight stays on row 14.
  const Case cases[] = {
      {"N typed", {kDown, kDown}, {"N"}, 1, "Time & Billing"},
      {"N chosen and confirmed", {kDown, kDown}, {key::kRight, kEnter}, 1, "Time & Billing"},
      {"Escape", {kDown, kDown}, {kEscape}, 1, "Time & Billing"},
      {"N on the last module", {kEnd}, {"N"}, 14, "Shipping Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    for (const Keys& k : c.to_module) s.keys({k});
    s.keys({kEnter});
    for (const Keys& k : c.answer) s.keys({k});
    s.keys({kSnap, kEscape});
    VARNPAS(*s.program);

    ASSERT_EQ(s.snapshots.size(), 1u);
    EXPECT_EQ(highlighted_row(s.snapshots[0]), c.highlight_row);
    EXPECT_EQ(menu_row(s.snapshots[0], c.highlight_row), c.highlighted);
    EXPECT_FALSE(s.snapshots[0].cursor_visible());
    EXPECT_TRUE(s.fopenpas_calls.empty());
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), "\\VARNPOS\\");
    EXPECT_EQ(s.mouse_on, 2);
  }
}

TEST(Varnpas, YAcceptsAtOnceAndEscapeInTheFieldStoresNothing) {
  Session s;
  // Y needs no Enter. The first snapshot shows the field; Escape then leaves it, and the second
  // shows the menu.
  s.keys({kDown, kDown, kEnter, "Y", kSnap, kEscape, kSnap, kEscape});
  VARNPAS(*s.program);
  const std::string written = s.varn_dat();

  ASSERT_EQ(s.snapshots.size(), 2u);
  const Screen& field = s.snapshots[0];
  EXPECT_EQ(row_text(field, 14, 5, 21), "(ie: C:\\VARNPOS\\)");
  EXPECT_EQ(field.at(14, 5).attr, 0x0A);  // GREEN
  // The label's 32 characters from column 5 put the field at column 37. It is 32 wide, 9 for the
  // default directory and 23 blanks, and ends at column 68.
  EXPECT_EQ(row_text(field, 15, 5, 68),
            "Enter Drive/Directory/Location: \\VARNPOS\\" + std::string(23, ' '));
  EXPECT_EQ(field.at(15, 37).attr, kMenuHighlight);
  EXPECT_TRUE(field.cursor_visible());
  EXPECT_EQ(s.wait_states[0].routine, "VARNPAS");
  EXPECT_EQ(s.wait_states[0].variable, "XTEMP4");

  // Escape in the field counts as declining: the menu moves on to the next module.
  EXPECT_EQ(highlighted_row(s.snapshots[1]), 1);
  EXPECT_EQ(menu_row(s.snapshots[1], 1), "Time & Billing");
  EXPECT_TRUE(s.fopenpas_calls.empty());
  EXPECT_EQ(directory_setting(written, "E_VARNPOS"), "\\VARNPOS\\");
}

TEST(Varnpas, EntryWithoutTheFinalBackslashCannotBeLeftButByEscape) {
  Session s;
  // Ctrl-Y empties the field, then four keys try to leave it with the entry incomplete. The
  // snapshot is taken after them, and the two Escapes leave the field and then the menu.
  s.keys({kDown, kDown, kEnter, "Y", key::kCtrlY, "\\VARNPOS", kEnter, key::kPgDn, kDown,
          key::kCtrlW, kSnap, kEscape, kEscape});
  VARNPAS(*s.program);

  ASSERT_EQ(s.wait_states.size(), 1u);
  EXPECT_EQ(s.wait_states[0].variable, "XTEMP4");  // still in the field
  EXPECT_TRUE(s.fopenpas_calls.empty());
  EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), "\\VARNPOS\\");
}

TEST(Varnpas, AcceptedEntriesAreStoredAndHandedOnAsTyped) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // An empty entry is accepted although it has no final backslash. Blanks at the end are cut, a
  // blank inside stays, and small letters are kept.
  const Case cases[] = {
      {"", ""},
      {"\\newpos\\", "\\newpos\\"},
      {"C:\\VARNPOS\\", "C:\\VARNPOS\\"},
      {"\\", "\\"},
      {"\\a b\\  ", "\\a b\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Session s;
    s.keys({kDown, kDown, kEnter, "Y", key::kCtrlY});
    if (*c.typed) s.keys({c.typed});
    s.keys({kEnter, kEscape});
    VARNPAS(*s.program);

    EXPECT_EQ(s.fopenpas_calls, std::vector<std::string>{c.stored});
    EXPECT_EQ(s.pasedit_calls, std::vector<std::string>{c.stored});
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), c.stored);
    // Another module's setting is left as it was.
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNINV"), "\\VARNINV\\");
  }
}

TEST(Varnpas, DirectoryTypedInSmallLettersComesBackInCapitalsOnALaterPass) {
  Session s;
  // The table appears during the first call, so the second Enter on the same module finds it and
  // skips the install dialogue. On that pass the directory is handed on in capitals.
  s.on_fopenpas = [&](const std::string& dir) {
    if (dir == "\\newpos\\") s.install_table("NEWPOS");
  };
  s.keys({kDown, kDown, kEnter, "Y", key::kCtrlY, "\\newpos\\", kEnter, kEnter, kEscape});
  VARNPAS(*s.program);

  EXPECT_EQ(s.fopenpas_calls, (std::vector<std::string>{"\\newpos\\", "\\NEWPOS\\"}));
}

TEST(Varnpas, BreakEndsTheProgramWhereItStandsWithTheMouseOff) {
  for (const std::string message : {"", "Proc X line 1, open error"}) {
    SCOPED_TRACE(message);
    Session s;
    s.install_table("VARN");
    // The exception must not leave VARNPAS: it is caught there, the mouse is turned off and the
    // message kept, even an empty one.
    s.on_fopenpas = [&](const std::string&) { throw Break{message}; };
    s.keys({kEnter});
    VARNPAS(*s.program);

    // The title still on row 0 shows that this end does not scroll the screen, as Escape at the
    // menu does.
    EXPECT_EQ(row_text(s.platform->screen, 0, 1, 26), "VARN Passwords Version 2.0");
    EXPECT_EQ(s.mouse_off, 1);
    EXPECT_EQ(s.program->break_message, message);
  }
}

TEST(Varnpas, HangupEndsTheProgramAsTheShutdownDoes) {
  Session s;
  s.install_table("VARN");
  s.platform->screen.say(24, 0, "bottom row at start");
  // The hangup comes while a module is being opened, not at the menu, and still ends with the
  // scroll that Escape gives and with no message.
  s.on_fopenpas = [&](const std::string&) { s.term.hangup(); };
  s.keys({kEnter});
  VARNPAS(*s.program);

  EXPECT_EQ(row_text(s.platform->screen, 23, 0, 18), "bottom row at start");
  EXPECT_EQ(s.platform->screen.row(), 24);
  EXPECT_EQ(s.mouse_off, 1);
  EXPECT_TRUE(s.program->break_message.empty());
}

TEST(Varnpas, DirectorySettingOfAnotherTypeIsARunTimeErrorWhenChosen) {
  Session s;
  MemoryVariable number;
  number.name = "E_VARNINV";
  number.value = 5.0;
  number.type = 'N';
  number.width = 10;
  const std::vector<uint8_t> bytes = encode_variables({number});
  // The start accepts the numeric setting; the mismatch arises when the module is chosen and its
  // directory is needed as text.
  write_bytes(s.drive / "VARN.DAT", std::string(bytes.begin(), bytes.end()));
  s.keys({kDown, kEnter});
  VARNPAS(*s.program);

  EXPECT_NE(s.program->break_message.find("type mismatch"), std::string::npos)
      << s.program->break_message;
  EXPECT_TRUE(s.fopenpas_calls.empty());
  EXPECT_EQ(s.mouse_off, 1);
}

}  // namespace
}  // namespace varn::shell_testing

namespace varn::shell_testing {
namespace {

TEST(VarnpasWithThePasswordScreens, BlankEntryPutsTheTableInTheCurrentDirectory) {
  Session s;
  // From here on the password screens themselves answer instead of the session's recorded calls,
  // so the results are read from the files.
  wire_subsystems(*s.program);
  s.keys({key::kDown, key::kDown, key::kEnter, "Y", key::kCtrlY, key::kEnter, key::kEscape,
          key::kEscape});
  VARNPAS(*s.program);

  EXPECT_TRUE(s.program->break_message.empty()) << s.program->break_message;
  EXPECT_TRUE(std::filesystem::exists(s.drive / "VARNPAS.CFG"));
  EXPECT_FALSE(std::filesystem::exists(s.drive / "VARNPOS"));
}

TEST(VarnpasWithThePasswordScreens, MissingDirectoryIsStoredAndEndsTheProgramWhenUsed) {
  Session s;
  wire_subsystems(*s.program);
  // No key for a way out is queued: the failed opening ends the program.
  s.keys({key::kDown, key::kDown, key::kEnter, "Y", key::kCtrlY, "\\NOSUCH\\", key::kEnter});
  VARNPAS(*s.program);

  EXPECT_FALSE(s.program->break_message.empty());
  const std::string file = s.varn_dat();
  // The NUL is added as a character, since a literal holding it would be cut there on conversion.
  // With it the match must end where the stored name or value ends.
  EXPECT_NE(file.find(std::string("E_VARNPOS") + '\0'), std::string::npos);
  EXPECT_NE(file.find(std::string("\\NOSUCH\\") + '\0'), std::string::npos);
}

}  // namespace
}  // namespace varn::shell_testing
