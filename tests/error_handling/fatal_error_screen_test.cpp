/*
 * Runs show_fatal_error on a temporary drive with a simulated clock and scripted keys, and checks
 * what it leaves behind. The call ends by throwing Break, so each run goes through break_of, after
 * which the test reads the terminal's frame, the log, the tones, the clock and the printer
 * switches. Keys have to be queued or scheduled before the call, because it returns only after its
 * own wait has ended. The terminal's last frame still holds the box then, while the program's
 * screen has already been restored.
 */
#include "error_handling/fatal_error_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "error_handling/error_session.h"
#include "support/other_user.h"

namespace varn {
namespace {

using namespace std::chrono_literals;
using Tone = RecordingToneSink::Tone;

// Each tone lasts one clock tick, so the alarm as a whole accounts for the 4 * Clock::kTick in the
// waiting times below.
const std::vector<Tone> kAlarm{{2880, 1}, {1440, 1}, {3220, 1}, {4110, 1}};
// The colour of the cells nothing wrote to.
constexpr Attribute kUntouched = 0x07;

// A whole row of the box: the frame's sides at columns 1 and 78, text from
// column 3, and outside them the cells the box leaves as they were.
std::string box_row(std::string text, char outside = ' ') {
  // The resize counts bytes, so text must be plain single-byte characters; anything past 75 is
  // cut. One outside cell, the side with its blank, 75 cells of text, the other side and one
  // outside cell make 80 columns.
  text.resize(75, ' ');
  return std::string(1, outside) + "║ " + text + "║" + std::string(1, outside);
}
// The attributes of a row of the box: the frame's colour, the text's colour
// over its first cells, the frame's colour to the other side.
std::string box_row_attrs(Attribute frame, Attribute text, int text_cells) {
  using testing::attr_cells;
  // The 2 covers the left side and the blank after it; 76 - text_cells covers the unused text
  // cells and the right side. With 44 cells of text that is 1 + 2 + 44 + 32 + 1 = 80.
  return attr_cells(kUntouched, 1) + attr_cells(frame, 2) + attr_cells(text, text_cells) +
         attr_cells(frame, 76 - text_cells) + attr_cells(kUntouched, 1);
}

// The printer switches start out opposite to what the error must leave, so the last two checks
// cannot pass on untouched state.
TEST(ShowErr, ShowsTheBoxInItsColoursSoundsTheAlarmAndBreaks) {
  ErrorSession s;
  s.platform.printer.set_console(false);
  s.platform.printer.set_device_printer(true);
  // A key one second in falls after the alarm's ticks and so ends the wait; a key queued with
  // type() would be thrown away as typed ahead.
  s.term.at(s.clock.now() + 1s, 'x');
  const std::string message = "Proc PASFUNCT line 12, type mismatch";

  auto broke = break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, message); });

  // No break at all gives nullopt, a break without a message gives an empty string, so the two
  // checks tell those cases apart.
  ASSERT_TRUE(broke.has_value());
  EXPECT_EQ(*broke, "") << "the screen showed the error: nothing is left for stderr";
  EXPECT_EQ(text_rows(s.term.frame(), 5, 12),
            Rows({
                " ╔════════════════════════════════════════════════════════════════════════════╗ ",
                box_row("*** An unrecoverable error has occurred! ***"),
                box_row("Consult your programmer or consultant!"),
                box_row("When reporting errors, be sure to include all the following information:"),
                box_row("Error: " + message),
                box_row("Creating Error File: VARNERR.TXT"),
                box_row("Press any key to continue... <BREAK>"),
                " ╚════════════════════════════════════════════════════════════════════════════╝ ",
            }));
  // The frame and the cleared inside in RBLINK, each text in its colour.
  const ColourVariables& c = s.theme.colours;
  const Attribute frame = s.attr(c.RBLINK), white = s.attr(c.WHITE);
  const std::string rule = testing::attr_cells(kUntouched, 1) + testing::attr_cells(frame, 78) +
                           testing::attr_cells(kUntouched, 1);
  Rows attrs;
  for (int row = 5; row <= 12; ++row) attrs.push_back(attr_hex(s.term.frame(), row));
  // The counts are the lengths of the texts shown above; the 7 is "Error: " in front of the
  // message. Blanks after a text keep the frame's colour.
  EXPECT_EQ(attrs, Rows({
                       rule,
                       box_row_attrs(frame, s.attr(c.CYAN), 44),
                       box_row_attrs(frame, white, 38),
                       box_row_attrs(frame, white, 72),
                       box_row_attrs(frame, white, 7 + static_cast<int>(message.size())),
                       box_row_attrs(frame, white, 32),
                       box_row_attrs(frame, s.attr(c.YELLOW), 36),
                       rule,
                   }));
  EXPECT_EQ(s.tones.tones, kAlarm);
  EXPECT_TRUE(s.platform.printer.console());
  EXPECT_FALSE(s.platform.printer.device_printer());
}

TEST(ShowErr, TheFirstErrorCreatesTheLogAndLaterOnesAppendByteForByte) {
  ErrorSession s;
  s.term.type('x');  // typed ahead: discarded, the wait runs out
  EXPECT_TRUE(break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "first"); }));
  EXPECT_EQ(s.shown(10), box_row("Creating Error File: VARNERR.TXT"));
  EXPECT_EQ(s.log(), ErrorSession::log_line("first"));

  // Moving the clock between the two errors shows that the stamp is taken anew for the second one,
  // with a two-digit year.
  s.clock.set_local({Date::from_ymd(2025, 11, 30), 23, 59, 58});
  EXPECT_TRUE(break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "second"); }));
  EXPECT_EQ(s.shown(10), box_row("Appending Error to File: VARNERR.TXT"));
  EXPECT_EQ(s.log(),
            ErrorSession::log_line("first") + "Date: 11/30/25 Time: 23:59:58 ** Error: second\r\n");
}

TEST(ShowErr, ALongMessageIsCutOnTheScreenAndWholeInTheLog) {
  ErrorSession s;
  // The start is 41 characters long and grows by 9 a turn, ending at 104. Of the 74 characters
  // shown, "Error: " takes 7, which leaves 67 for the message; the assertion below makes sure the
  // cut really happens.
  std::string message = "Proc USE_NET line 4711, open error \\VARN\\";
  while (message.size() < 100) message += "ABCDEFGH\\";
  ASSERT_GT(message.size(), 67u);
  s.term.type('x');

  EXPECT_TRUE(break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, message); }));

  EXPECT_EQ(s.shown(9), box_row(("Error: " + message).substr(0, 74)))
      << "nothing past 74 characters";
  EXPECT_EQ(s.log(), ErrorSession::log_line(message));
}

// The limit is inclusive: a log of exactly 32000 bytes is still appended to, and one byte more
// empties it.
TEST(ShowErr, ALogOverTheLimitIsEmptiedFirstWithTheLowToneAndAPause) {
  struct Case {
    size_t size;
    bool emptied;
  } cases[] = {{32000, false}, {32001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    ErrorSession s;
    // The two bytes left out here are the line end added next, so the file has exactly c.size
    // bytes.
    std::string old(c.size - 2, 'o');
    old += "\r\n";
    s.write("VARNERR.TXT", old);
    auto t0 = s.clock.now();

    EXPECT_TRUE(
        break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "the new error"); }));

    std::vector<Tone> tones = kAlarm;
    // No key is scheduled, so the wait runs its full sixty seconds after the four ticks of the
    // alarm.
    auto waited = 4 * Clock::kTick + std::chrono::seconds(60);
    // The appending text has 36 characters and the text written over it 33, so its last three,
    // "TXT", remain on the row.
    if (c.emptied) {
      // Written after the pause, two seconds and five ticks later.
      EXPECT_EQ(s.log(), "Date: 03/07/24 Time: 09:05:09 ** Error: the new error\r\n");
      // Written over the text it replaces, whose end stays.
      EXPECT_EQ(s.shown(10), box_row("VARNERR.TXT too large! Erasing!!!TXT"));
      // The low tone comes after the alarm, and its own tick plus the two-second pause lengthen
      // the total.
      tones.push_back({123, 1});
      waited += Clock::kTick + std::chrono::seconds(2);
    } else {
      EXPECT_EQ(s.log(), old + ErrorSession::log_line("the new error"));
      EXPECT_EQ(s.shown(10), box_row("Appending Error to File: VARNERR.TXT"));
    }
    EXPECT_EQ(s.tones.tones, tones);
    EXPECT_EQ(s.clock.now() - t0, waited);
  }
}

TEST(ShowErr, TheScreenWaitsSixtySecondsForAKeyTypedAfterIt) {
  struct Case {
    const char* what;
    std::optional<std::chrono::seconds> key_at;  // after the start
    std::chrono::nanoseconds ends_after;
  } cases[] = {
      {"no key: sixty seconds after the prompt", std::nullopt, 4 * Clock::kTick + 60s},
      {"a key ends it", 10s, 10s},
      {"a key after the sixty seconds is not waited for", 70s, 4 * Clock::kTick + 60s},
  };
  // The sixty seconds start after the alarm, hence the extra ticks when they run out; a key at ten
  // seconds ends the call at exactly ten seconds, since the alarm is already over by then.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorSession s;
    auto t0 = s.clock.now();
    s.term.type("typed ahead");
    if (c.key_at) s.term.at(t0 + *c.key_at, 'k');
    EXPECT_TRUE(break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "m"); }));
    EXPECT_EQ(s.clock.now() - t0, c.ends_after);
    // The key at 70 seconds is still due when the call ends and counts as pending; the characters
    // typed ahead are gone in each case.
    EXPECT_EQ(s.term.pending(), c.key_at == 70s ? 1u : 0u) << "the key that ended it was consumed";
  }
}

TEST(ShowErr, RowsUnderTheBoxAndTheColourAreRestoredBeforeTheBreak) {
  ErrorSession s;
  Screen& screen = s.platform.screen;
  screen.set_colour("GR+/B");
  // Each row gets its own letter, so a row restored to the wrong place would show. Row 6 holds G,
  // which is the outside character expected at the end.
  for (int row = 0; row < Screen::kRows; ++row)
    screen.say(row, 0, std::string(80, static_cast<char>('A' + row)));
  // The colour changes after the rows are painted, so restoring the cells alone would not bring it
  // back.
  screen.set_colour("W/R,N/G");
  screen.set_cursor_visible(false);
  const Screen::Cells before = screen.cells();
  const ColourSetting colour = screen.colour();
  s.term.type('x');

  EXPECT_TRUE(break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "m"); }));

  EXPECT_EQ(screen.cells(), before);
  EXPECT_EQ(screen.colour(), colour);
  // The cursor is the exception: it was hidden before the call and is visible after it.
  EXPECT_TRUE(screen.cursor_visible());
  EXPECT_EQ(s.shown(6), box_row("*** An unrecoverable error has occurred! ***", 'G'))
      << "the terminal showed the box while it waited";
}

TEST(ShowErr, ALogThatCannotBeWrittenChangesNothingElse) {
  // An undisturbed run serves as the reference for the break, the frame and the tones of the run
  // whose log fails.
  ErrorSession normal;
  normal.term.type('x');
  auto normal_break =
      break_of([&] { show_fatal_error(normal.platform, normal.theme, normal.error_report, "m"); });

  ErrorSession s;
  std::filesystem::create_directory(s.host("VARNERR.TXT"));  // neither a file nor creatable
  s.term.type('x');
  auto t0 = s.clock.now();
  auto broke = break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "m"); });

  EXPECT_EQ(broke, normal_break);
  // The same screen, but for the row that would say the log was written.
  Rows rows = text_rows(normal.term.frame(), 0, 24);
  EXPECT_EQ(rows[10], box_row("Creating Error File: VARNERR.TXT"));
  // Row 10 must be blank, because it would otherwise report a file that was not written.
  rows[10] = box_row("");
  EXPECT_EQ(text_rows(s.term.frame(), 0, 24), rows);
  EXPECT_EQ(s.tones.tones, normal.tones.tones);
  EXPECT_EQ(s.clock.now() - t0, 4 * Clock::kTick + 60s);
  EXPECT_TRUE(std::filesystem::is_directory(s.host("VARNERR.TXT")));
}

TEST(ShowErr, ALogEmptiedForBeingTooLargeKeepsItsOwnerGroupAndMode) {
  // The log is shared by the stations of every user: it is emptied where it
  // stands, never made anew under the name by whoever hit the limit.
  ErrorSession s;
  s.write("VARNERR.TXT", std::string(32001, 'o'));
  // Giving a file to another owner needs a privileged process; without it the assertion ends the
  // test here.
  ASSERT_EQ(::chown(s.host("VARNERR.TXT").c_str(), 23456, 23456), 0);
  // Setting the mode explicitly keeps the process's umask out of the comparison.
  ASSERT_EQ(::chmod(s.host("VARNERR.TXT").c_str(), 0664), 0);
  EXPECT_TRUE(
      break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "the new error"); }));
  EXPECT_EQ(s.log(), "Date: 03/07/24 Time: 09:05:09 ** Error: the new error\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(s.host("VARNERR.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 23456u);
  EXPECT_EQ(st.st_gid, 23456u);
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
}

TEST(ShowErr, ALinkPlantedInPlaceOfTheLogIsSkippedAndTheFileItNamesStaysAsItWas) {
  // Both sizes are tried because a log over the limit is emptied first, while a small one is only
  // appended to.
  for (const bool too_large : {false, true}) {
    SCOPED_TRACE(too_large ? "a file over the limit" : "a small file");
    testing::TempDir outside;
    const auto theirs = outside.path() / "theirs.txt";
    const std::string bytes = too_large ? std::string(40000, 't') : "their text\n";
    testing::write_bytes(theirs, bytes);
    // The file and its directory are open to everyone, so permissions are not what keeps the bytes
    // unchanged.
    ASSERT_EQ(::chmod(theirs.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(outside.path().c_str(), 0777), 0);

    ErrorSession s;
    ASSERT_EQ(::symlink(theirs.c_str(), s.host("VARNERR.TXT").c_str()), 0);
    testing::give_to(s.drive.path());
    // lchown changes the owner of the link itself; chown would follow it and change the file it
    // names.
    ASSERT_EQ(::lchown(s.host("VARNERR.TXT").c_str(), 0, 0), 0);  // planted by another user
    s.term.type('x');
    // The body reports through its result: 1 means no break came, 2 that row 10 claimed a write, 0
    // that both were right.
    const int status = testing::as_other_user([&] {
      if (!break_of([&] { show_fatal_error(s.platform, s.theme, s.error_report, "m"); })) return 1;
      // Nothing was written, so nothing is claimed.
      return s.shown(10) == box_row("") ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testing::read_bytes(theirs), bytes);
    EXPECT_TRUE(std::filesystem::is_symlink(s.host("VARNERR.TXT")));
  }
}

}  // namespace
}  // namespace varn
