// The main routine as a user meets it: the module menu, the install
// dialogue and the ways out, on a headless terminal.
#include "main_menu/main_routine.h"

#include <gtest/gtest.h>

#include "main_menu/subsystems.h"
#include "platform/files/variable_file.h"
#include "support/session_fixture.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {
namespace {

using testing::attr_cells;
using testing::pad;

using key::kDown;
using key::kEnd;
using key::kEnter;
using key::kEscape;

// A key in the script that makes the session record the screen and what the program is waiting
// for. The two lists grow together, so snapshots[0] and wait_states[0] belong to the same moment.
constexpr int kSnap = Session::kSnapshotKey;
constexpr Attribute kMenuEntry = 0x0F;      // WHITE: bright white on black
constexpr Attribute kMenuHighlight = 0x70;  // its enhanced pair: black on white
constexpr Attribute kFrame = 0x09;          // BLUE
constexpr Attribute kBlinking = 0x8F;       // WBLINK: blinking bright white on black
constexpr Attribute kGreen = 0x0A;          // GREEN

// The module menu's window draws fifteen of these rows between its frame's;
// the rest of the screen's rows (the heading, the calendar, the logo) are
// the heading screen's.
constexpr const char* kMenuTop = "╔═══════[ SELECT VARN MODULE ]══════╗";
// The position is the module's number: entry n, counted from 1, stands at index n - 1.
constexpr const char* kMenuEntries[] = {
    "║VARN Menu                          ║",
    "║Inventory, Purchasing, Receiving   ║",
    "║POS, Point of Sale                 ║",
    "║Time & Billing                     ║",
    "║AR, Accounts Receivable            ║",
    "║AP, Accounts Payable               ║",
    "║GL, General Ledger                 ║",
    "║Look Up VARN Databases             ║",
    "║Payroll                            ║",
    "║Quotes                             ║",
    "║Back Orders                        ║",
    "║MRP, Materials Requirement Planning║",
    "║Price Books, Lists                 ║",
    "║Bar Codes                          ║",
    "║Index                              ║",
    "║End of Period, Physical Inventory  ║",
    "║Smart Reports & Routines           ║",
    "║Graphic Reports                    ║",
    "║Sales Contacts                     ║",
    "║Membership                         ║",
    "║Order Entry                        ║",
    "║Shipping Log                       ║",
};
constexpr const char* kMenuBottom = "╚═══════════════════════════════════╝";

// The menu window, rows 2-18 and columns 1-37, listing the entries from
// entry `top` (1-based) on.
Rows menu_window(int top) {
  Rows rows = {kMenuTop};
  // With 22 entries and 15 rows, `top` may run from 1 to 8; 8 lists entries 8 to 22, and a larger
  // value would read past the array.
  for (int e = top; e < top + 15; ++e) rows.push_back(kMenuEntries[e - 1]);
  rows.push_back(kMenuBottom);
  return rows;
}
// Seventeen rows: the fifteen entries and the frame's top and bottom.
Rows window_of(const Screen& s) { return text_rows(s, 2, 18, 1, 37); }

// The attributes of the window's fifteen entries (rows 3-17, columns 2-36)...
Rows entry_attrs(const Screen& s) {
  Rows rows;
  for (int row = 3; row <= 17; ++row) rows.push_back(attr_hex(s, row, 2, 36));
  return rows;
}
// ... as the highlight on window row `row` (0-based) leaves them.
Rows highlight_on(int row) {
  // All rows start in the plain colour and one is then replaced, so a comparison also fails if a
  // second row is highlighted. `row` must be from 0 to 14.
  Rows rows(15, attr_cells(kMenuEntry, 35));
  rows[row] = attr_cells(kMenuHighlight, 35);
  return rows;
}

// Looks up one setting in the bytes of a saved variable file. Failures come back as words in angle
// brackets, so an EXPECT_EQ on the result reports the cause by itself.
std::string directory_setting(const std::string& varn_dat, const std::string& name) {
  const std::vector<uint8_t> bytes(varn_dat.begin(), varn_dat.end());
  auto decoded = decode_variables(bytes);
  if (!decoded) return "<corrupt>";
  for (const MemoryVariable& v : *decoded) {
    // The type is checked first because std::get throws when the value is not a string.
    if (v.name == name) return is_text(v.value) ? std::get<std::string>(v.value) : "<not text>";
  }
  return "<missing>";
}

void install_every_default_table(Session& s) {
  // One directory for each menu entry, in menu order. With its table in place, a module goes
  // straight to the password screens without the install question.
  for (const char* dir : {"VARN", "VARNINV", "VARNPOS", "VARNTB", "VARNAR", "VARNAP", "VARNGL",
                          "VARNLU", "VARNPAY", "VARNQUO", "VARNBO", "VARNMRP", "VARNPB", "VARNBAR",
                          "VARNX", "VARNEOP", "VARNRPT", "VARNGR", "VARNCON", "VARNMEM", "VARNORD",
                          "VARNLOG"}) {
    s.install_table(dir);
  }
}

TEST(Varnpas, FirstStartShowsTheMenuOnItsFirstEntryAndWritesVarnDat) {
  Session s;
  // The whole script is queued before the run, so it has to include whatever ends the program.
  s.keys({kSnap, kEscape});
  run_program(s.program);

  ASSERT_EQ(s.snapshots.size(), 1u);
  const Screen& menu = s.snapshots[0];
  EXPECT_EQ(window_of(menu), menu_window(1));
  EXPECT_EQ(entry_attrs(menu), highlight_on(0));
  // A wait in the menu is reported under ACHOICE; the dialogue's own prompts are reported under
  // VARNPAS.
  EXPECT_EQ(s.wait_states[0].routine, "ACHOICE");
  EXPECT_FALSE(menu.cursor_visible());
  EXPECT_EQ(s.varn_dat().size(), 912u);
  EXPECT_EQ(s.session.module_name, "VARNPAS");
}

TEST(Varnpas, EscapeLeftAndRightEndWithTheStartingScreenScrolledUp) {
  for (int way_out : {key::kEscape, key::kLeft, key::kRight}) {
    SCOPED_TRACE(way_out);
    Session s;
    Screen& screen = s.platform.screen;
    // Marks at both ends show the scrolling: row 0 drops off the top, row 24 moves to 23 and a
    // blank row comes in below.
    screen.say(0, 0, "top row at start");
    screen.say(24, 0, "bottom row at start");
    s.keys({way_out});
    run_program(s.program);

    EXPECT_EQ(row_text(screen, 0), pad("", 80));
    EXPECT_EQ(text_rows(screen, 23, 24), Rows({pad("bottom row at start", 80), pad("", 80)}));
    EXPECT_EQ(screen.row(), 24);
    EXPECT_EQ(screen.col(), 0);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.colour().standard(), 0x0F);  // WHITE
    EXPECT_EQ(s.mouse_on, 1);
    // Turned on once and off once, so the mouse is not left on after the end.
    EXPECT_EQ(s.mouse_off, 1);
    EXPECT_TRUE(s.error_report.break_message.empty());
    // The key that left the menu was the last one used; nothing else is waiting.
    EXPECT_EQ(s.term.pending(), 0u);
  }
}

TEST(Varnpas, MenuReopensOnTheModuleLastChosen) {
  struct Case {
    int module;
    int top_entry;      // the module shown on the window's first row
    int highlight_row;  // window row of the highlight
  };
  // The chosen module becomes the window's first row, but the window stops at entry 8 so that it
  // stays full. Module 20 thus gives top entry 8 and highlight row 20 - 8 = 12, while module 8
  // gives row 0.
  const Case cases[] = {{1, 1, 0}, {8, 8, 0}, {9, 8, 1}, {20, 8, 12}, {22, 8, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.module);
    Session s;
    install_every_default_table(s);
    // The highlight starts on entry 1, so module n takes n - 1 Downs.
    for (int i = 1; i < c.module; ++i) s.keys({kDown});
    s.keys({kEnter, kSnap, kEscape});
    run_program(s.program);

    ASSERT_EQ(s.snapshots.size(), 1u);
    EXPECT_EQ(window_of(s.snapshots[0]), menu_window(c.top_entry));
    EXPECT_EQ(entry_attrs(s.snapshots[0]), highlight_on(c.highlight_row));
    // Once at the start and once more when the menu comes back from the password screens.
    EXPECT_EQ(s.mouse_on, 2);
    ASSERT_EQ(s.table_open_calls.size(), 1u);
    // Both steps, opening the table and browsing it, get the same directory.
    EXPECT_EQ(s.table_open_calls, s.browser_calls);
  }
}

TEST(Varnpas, ModuleWithATableGoesToThePasswordScreensInCapitals) {
  Session s;
  s.install_table("VARNMEM");
  // Nineteen Downs lead from entry 1 to entry 20, Membership.
  for (int i = 1; i < 20; ++i) s.keys({kDown});
  s.keys({kEnter, kSnap, kEscape});
  run_program(s.program);

  EXPECT_EQ(s.table_open_calls, std::vector<std::string>{"\\VARNMEM\\"});
  EXPECT_EQ(s.browser_calls, std::vector<std::string>{"\\VARNMEM\\"});
  ASSERT_EQ(s.snapshots.size(), 1u);
  // Membership on row 12, the last entry below it.
  EXPECT_EQ(window_of(s.snapshots[0]), menu_window(8));
  EXPECT_EQ(entry_attrs(s.snapshots[0]), highlight_on(12));
}

TEST(Varnpas, TableInUseElsewhereSkipsThePasswordScreens) {
  Session s;
  s.install_table("VARNPOS");
  // The answer false stands for a table that cannot be had; the browser must then not be reached.
  s.table_open_answer = false;
  s.keys({kDown, kDown, kEnter, kSnap, kEscape});
  run_program(s.program);

  EXPECT_EQ(s.table_open_calls.size(), 1u);
  EXPECT_TRUE(s.browser_calls.empty());
  ASSERT_EQ(s.snapshots.size(), 1u);
  // The menu as it stood at the choice: on entry 3, no box over rows 12-16.
  EXPECT_EQ(window_of(s.snapshots[0]), menu_window(3));
  // Entry 3 is again the first row and still highlighted: unlike a declined install, this does not
  // move on to the next module.
  EXPECT_EQ(entry_attrs(s.snapshots[0]), highlight_on(0));
}

TEST(Varnpas, InstallDialogueAsksAboutTheChosenModule) {
  Session s;
  // The snapshot comes before the "N", while the question is still open.
  s.keys({kDown, kDown, kEnter, kSnap, "N", kEscape});
  run_program(s.program);

  ASSERT_EQ(s.snapshots.size(), 1u);
  const Screen& d = s.snapshots[0];
  EXPECT_EQ(text_rows(d, 12, 16), Rows({
      " ╔════════════════════════════════════════════════════════════════════════════╗ ",
      " ║   Passwords Not Installed In: POS, Point of Sale                           ║ ",
      " ║                                                                            ║ ",
      " ║   Install?  (Y/N)                                                          ║ ",
      " ╚════════════════════════════════════════════════════════════════════════════╝ ",
  }));
  // The module's name blinks; the prompt starts on "Y".
  EXPECT_EQ(attr_hex(d, 13), attr_cells(kFrame, 5) + attr_cells(kMenuEntry, 28) +
                                 attr_cells(kBlinking, 18) + attr_cells(kFrame, 29));
  // The row adds up to 80 cells: 5 for the margin and frame, 11 for "Install?  (", 1 for the
  // highlighted Y, 3 for "/N)" and 60 for the rest.
  EXPECT_EQ(attr_hex(d, 15), attr_cells(kFrame, 5) + attr_cells(kMenuEntry, 11) +
                                 attr_cells(kMenuHighlight, 1) + attr_cells(kMenuEntry, 3) +
                                 attr_cells(kFrame, 60));
  EXPECT_EQ(s.wait_states[0].routine, "VARNPAS");
  // The variable tells the dialogue's two waits apart: X is the Y/N question, XTEMP4 the directory
  // field.
  EXPECT_EQ(s.wait_states[0].variable, "X");
}

TEST(Varnpas, DeclinedInstallBringsTheMenuBackOnTheNextModule) {
  struct Case {
    const char* what;
    std::vector<Keys> to_module;
    std::vector<Keys> answer;
    int top_entry;      // the module shown on the window's first row
    int highlight_row;  // window row of the highlight
  };
  // Declining POS, entry 3, keeps it on the first row and puts the highlight on entry 4, window
  // row 1. The last module has no next one, so the highlight stays on row 14. The prompt starts on
  // Y, so Enter needs a Right before it to mean N.
  const Case cases[] = {
      {"N typed", {kDown, kDown}, {"N"}, 3, 1},  // on Time & Billing
      {"N chosen and confirmed", {kDown, kDown}, {key::kRight, kEnter}, 3, 1},
      {"Escape", {kDown, kDown}, {kEscape}, 3, 1},
      {"N on the last module", {kEnd}, {"N"}, 8, 14},  // on Shipping Log
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    for (const Keys& k : c.to_module) s.keys({k});
    s.keys({kEnter});
    for (const Keys& k : c.answer) s.keys({k});
    s.keys({kSnap, kEscape});
    run_program(s.program);

    ASSERT_EQ(s.snapshots.size(), 1u);
    EXPECT_EQ(window_of(s.snapshots[0]), menu_window(c.top_entry));
    EXPECT_EQ(entry_attrs(s.snapshots[0]), highlight_on(c.highlight_row));
    EXPECT_FALSE(s.snapshots[0].cursor_visible());
    EXPECT_TRUE(s.table_open_calls.empty());
    // The default directory stays stored after a declined install.
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), "\\VARNPOS\\");
    EXPECT_EQ(s.mouse_on, 2);
  }
}

TEST(Varnpas, YAcceptsAtOnceAndEscapeInTheFieldStoresNothing) {
  Session s;
  // "Y" needs no Enter, so the first snapshot already shows the directory field. The first Escape
  // leaves the field, the second snapshot shows the menu, and the last Escape ends the program.
  s.keys({kDown, kDown, kEnter, "Y", kSnap, kEscape, kSnap, kEscape});
  run_program(s.program);
  const std::string written = s.varn_dat();

  ASSERT_EQ(s.snapshots.size(), 2u);
  const Screen& field = s.snapshots[0];
  // In raw strings each backslash stands for itself, so the rows keep their real width.
  EXPECT_EQ(text_rows(field, 14, 15), Rows({
      R"( ║   (ie: C:\VARNPOS\)                                                        ║ )",
      R"( ║   Enter Drive/Directory/Location: \VARNPOS\                                ║ )",
  }));
  EXPECT_EQ(attr_hex(field, 14),
            attr_cells(kFrame, 5) + attr_cells(kGreen, 17) + attr_cells(kFrame, 58));
  // The field is highlighted over its full 32 columns, blanks included: 5 + 32 + 32 + 11 makes 80.
  EXPECT_EQ(attr_hex(field, 15), attr_cells(kFrame, 5) + attr_cells(kMenuEntry, 32) +
                                     attr_cells(kMenuHighlight, 32) + attr_cells(kFrame, 11));
  EXPECT_TRUE(field.cursor_visible());
  EXPECT_EQ(s.wait_states[0].routine, "VARNPAS");
  EXPECT_EQ(s.wait_states[0].variable, "XTEMP4");

  EXPECT_EQ(window_of(s.snapshots[1]), menu_window(3));
  EXPECT_EQ(entry_attrs(s.snapshots[1]), highlight_on(1));  // on Time & Billing
  EXPECT_TRUE(s.table_open_calls.empty());
  EXPECT_EQ(directory_setting(written, "E_VARNPOS"), "\\VARNPOS\\");
}

TEST(Varnpas, EntryWithoutTheFinalBackslashCannotBeLeftButByEscape) {
  Session s;
  // Ctrl-Y empties the field of its default first. Enter, PgDn, Down and Ctrl-W then each try to
  // leave it, and the snapshot shows where the program waits after all four.
  s.keys({kDown, kDown, kEnter, "Y", key::kCtrlY, "\\VARNPOS", kEnter, key::kPgDn, kDown,
          key::kCtrlW, kSnap, kEscape, kEscape});
  run_program(s.program);

  ASSERT_EQ(s.wait_states.size(), 1u);
  EXPECT_EQ(s.wait_states[0].variable, "XTEMP4");  // still in the field
  // Had one of the four keys been accepted, the table would have been opened with the faulty
  // entry.
  EXPECT_TRUE(s.table_open_calls.empty());
  EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), "\\VARNPOS\\");
}

TEST(Varnpas, AcceptedEntriesAreStoredAndHandedOnAsTyped) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // Blanks at the end are cut, while inner blanks and small letters are kept: "\a b\" with two
  // blanks after it is stored without them. A blank entry is stored as empty text.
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
    // For the blank case nothing is typed; Enter accepts the field as Ctrl-Y left it.
    if (*c.typed) s.keys({c.typed});
    s.keys({kEnter, kEscape});
    run_program(s.program);

    EXPECT_EQ(s.table_open_calls, std::vector<std::string>{c.stored});
    EXPECT_EQ(s.browser_calls, std::vector<std::string>{c.stored});
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNPOS"), c.stored);
    // Another module's setting is left as it was.
    EXPECT_EQ(directory_setting(s.varn_dat(), "E_VARNINV"), "\\VARNINV\\");
  }
}

TEST(Varnpas, DirectoryTypedInSmallLettersComesBackInCapitalsOnALaterPass) {
  Session s;
  // Puts the table in place during the first opening. Without it, the second choice of the module
  // would ask about installing again instead of opening.
  s.on_table_open = [&](const std::string& dir) {
    if (dir == "\\newpos\\") s.install_table("NEWPOS");
  };
  // The menu comes back on the module just chosen, so the second Enter after the entry chooses POS
  // again.
  s.keys({kDown, kDown, kEnter, "Y", key::kCtrlY, "\\newpos\\", kEnter, kEnter, kEscape});
  run_program(s.program);

  EXPECT_EQ(s.table_open_calls, (std::vector<std::string>{"\\newpos\\", "\\NEWPOS\\"}));
}

TEST(Varnpas, BreakEndsTheProgramWhereItStandsWithTheMouseOff) {
  // An empty message and an error text take the same way out; only the reported message differs.
  for (const std::string message : {"", "Proc X line 1, open error"}) {
    SCOPED_TRACE(message);
    Session s;
    s.install_table("VARN");
    // Thrown from inside the call that opens the table, so it has to pass through the main
    // routine's own clean-up.
    s.on_table_open = [&](const std::string&) { throw Break{message}; };
    s.keys({kEnter});
    run_program(s.program);

    // The heading still stands (left of the calendar).
    EXPECT_EQ(row_text(s.platform.screen, 0, 0, 47), pad(" VARN Passwords Version 2.0", 48));
    // The screen is left standing after a break, but the mouse still has to be turned off.
    EXPECT_EQ(s.mouse_off, 1);
    EXPECT_EQ(s.error_report.break_message, message);
  }
}

TEST(Varnpas, HangupEndsTheProgramAsTheShutdownDoes) {
  Session s;
  s.install_table("VARN");
  s.platform.screen.say(24, 0, "bottom row at start");
  // The line drops while the table is being opened, and the call itself returns normally. No
  // Escape is queued, so the hangup alone has to end the run.
  s.on_table_open = [&](const std::string&) { s.term.hangup(); };
  s.keys({kEnter});
  run_program(s.program);

  // Scrolled up by one row, from 24 to 23, just as after Escape in the menu.
  EXPECT_EQ(row_text(s.platform.screen, 23), pad("bottom row at start", 80));
  EXPECT_EQ(s.platform.screen.row(), 24);
  EXPECT_EQ(s.mouse_off, 1);
  // A hangup is not reported as an error.
  EXPECT_TRUE(s.error_report.break_message.empty());
}

TEST(Varnpas, DirectorySettingOfAnotherTypeIsARunTimeErrorWhenChosen) {
  Session s;
  // A numeric variable under the name of a setting that should hold text. Loading it does no harm;
  // the mismatch shows only when Inventory, entry 2, is chosen.
  MemoryVariable number;
  number.name = "E_VARNINV";
  number.value = 5.0;
  number.type = 'N';
  number.width = 10;
  const std::vector<uint8_t> bytes = encode_variables({number});
  // Written before the run, so the program starts from this file and not from a first start's
  // defaults.
  write_bytes(s.drive / "VARN.DAT", std::string(bytes.begin(), bytes.end()));
  s.keys({kDown, kEnter});
  run_program(s.program);

  EXPECT_NE(s.error_report.break_message.find("type mismatch"), std::string::npos)
      << s.error_report.break_message;
  EXPECT_TRUE(s.table_open_calls.empty());
  EXPECT_EQ(s.mouse_off, 1);
}

}  // namespace
}  // namespace varn::shell_testing

namespace varn::shell_testing {
namespace {

TEST(VarnpasWithThePasswordScreens, BlankEntryPutsTheTableInTheCurrentDirectory) {
  Session s;
  // Connects the real password screens, so these tests look at files on the drive and not at
  // recorded calls.
  wire_subsystems(s.program);
  // Two Escapes at the end: one for the password screen, one for the menu.
  s.keys({key::kDown, key::kDown, key::kEnter, "Y", key::kCtrlY, key::kEnter, key::kEscape,
          key::kEscape});
  run_program(s.program);

  EXPECT_TRUE(s.error_report.break_message.empty()) << s.error_report.break_message;
  // An empty directory puts nothing in front of the file name, so the table lands directly in the
  // current directory and no VARNPOS directory is made.
  EXPECT_TRUE(std::filesystem::exists(s.drive / "VARNPAS.CFG"));
  EXPECT_FALSE(std::filesystem::exists(s.drive / "VARNPOS"));
}

TEST(VarnpasWithThePasswordScreens, MissingDirectoryIsStoredAndEndsTheProgramWhenUsed) {
  Session s;
  wire_subsystems(s.program);
  // No Escape follows: using the missing directory ends the program by itself.
  s.keys({key::kDown, key::kDown, key::kEnter, "Y", key::kCtrlY, "\\NOSUCH\\", key::kEnter});
  run_program(s.program);

  EXPECT_FALSE(s.error_report.break_message.empty());
  const std::string file = s.varn_dat();
  // The closing zero byte is part of the search, so the name has to end there and a longer one
  // would not match. In the next check it likewise shows that the value has no blanks behind it.
  EXPECT_NE(file.find(std::string("E_VARNPOS") + '\0'), std::string::npos);
  EXPECT_NE(file.find(std::string("\\NOSUCH\\") + '\0'), std::string::npos);
}

}  // namespace
}  // namespace varn::shell_testing
