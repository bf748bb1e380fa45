/*
 * Checks the question asked on row 0 when printing fails, and what each answer does to the
 * printer, the screen and the mouse. The first tests call ask_after_printer_failure directly: true
 * means write again, false means discard, and the other two answers leave by Break or Quit. The
 * later ones call Printer::print on a port that cannot be opened, so the prompt comes up through
 * the registered error procedures and the pending text goes on to a file. Keys are queued before
 * either call, because the prompt reads them while the call runs.
 */
#include "error_handling/printer_failure_prompt.h"

#include <gtest/gtest.h>

#include "error_handling/error_session.h"
#include "error_handling/quit.h"
#include "mouse/mouse_adapter.h"

namespace varn {
namespace {

const std::string kPrompt =
    "Proc PRNT line 42  Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit...";

// Pads to a full screen row; resize counts bytes, so the text must be single-byte characters.
std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// One value for each way out of the prompt: two results it returns and two exceptions it throws.
enum class Outcome { discard, write_again, breaks, quits };

// Runs the prompt; returns how it ended.
Outcome prompt(ErrorSession& s) {
  try {
    return ask_after_printer_failure(s.platform, s.subsystems, "PRNT", 42) ? Outcome::write_again
                                                                           : Outcome::discard;
  } catch (const Break& b) {
    EXPECT_EQ(b.message, "");
    return Outcome::breaks;
  } catch (const Quit&) {
    return Outcome::quits;
  }
}

TEST(PrintError, EachAnswerAndItsSmallLetter) {
  struct Case {
    char key;
    Outcome outcome;
  } cases[] = {{'I', Outcome::discard},     {'i', Outcome::discard}, {'R', Outcome::write_again},
               {'r', Outcome::write_again}, {'B', Outcome::breaks},  {'b', Outcome::breaks},
               {'Q', Outcome::quits},       {'q', Outcome::quits}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    ErrorSession s;
    Screen& screen = s.platform.screen;
    Printer& printer = s.platform.printer;
    // The mouse must be on beforehand, or the check that Quit switches it off would pass without
    // Quit doing anything.
    ASSERT_TRUE(switch_mouse_on(s.platform, s.mouse));
    screen.say(0, 0, "what row 0 held");
    screen.set_colour("B/W");
    screen.set_cursor_visible(false);
    // Output starts on the printer and off the console. Ignore and Retry must keep it so; BREAK
    // and Quit must turn both switches round.
    printer.set_console(false);
    printer.set_device_printer(true);
    s.term.type(c.key);

    EXPECT_EQ(prompt(s), c.outcome);

    EXPECT_EQ(s.shown(0), padded(kPrompt)) << "the prompt while it waited";
    const bool printing = c.outcome == Outcome::discard || c.outcome == Outcome::write_again;
    EXPECT_EQ(printer.device_printer(), printing);
    EXPECT_EQ(printer.console(), !printing);
    EXPECT_FALSE(printer.to_file());
    if (c.outcome == Outcome::quits) {
      // The frame shows row 0 while the prompt waited, whereas platform.screen shows what the
      // answer left there.
      EXPECT_EQ(row_text(screen, 0), padded(kPrompt)) << "Quit leaves row 0";
      EXPECT_TRUE(screen.cursor_visible());
      EXPECT_EQ(screen.colour().standard(), 0x0F) << "W+/N";
      EXPECT_FALSE(s.term.mouse_reporting()) << "the mouse adapter is off";
    } else {
      EXPECT_EQ(row_text(screen, 0), padded("")) << "row 0 is cleared";
      EXPECT_TRUE(s.term.mouse_reporting()) << "only Quit switches the mouse off here";
    }
  }
}

TEST(PrintError, OtherKeysAreIgnored) {
  ErrorSession s;
  s.term.type(key::kUp, key::kDown, key::kLeft, key::kRight, key::kF1, key::kF2, key::kF10,
              key::alt_letter('I'), key::kEnter, key::kEscape, "x ?1", 'r');
  EXPECT_EQ(prompt(s), Outcome::write_again);
  EXPECT_EQ(s.term.pending(), 0u);
}

// The typed name loses its leading blanks, is put in capitals, and gets .PRN when it has no
// extension; a leading backslash starts at the drive's root. So "\LISTS\day" becomes
// LISTS/DAY.PRN.
TEST(PrintError, FileSendsThePendingOutputIntoTheNamedFile) {
  struct Case {
    const char* key;
    const char* typed;
    const char* file;
  } cases[] = {
      {"F", "report", "REPORT.PRN"},
      {"f", "  out.txt", "OUT.TXT"},
      {"F", "\\LISTS\\day", "LISTS/DAY.PRN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    ErrorSession s;  // its printer port cannot be written
    // The directory has to exist already, since answering F creates the file but not its
    // directory.
    std::filesystem::create_directory(s.host("LISTS"));
    s.term.type(c.key, c.typed, key::kEnter);

    s.platform.printer.print("LINE 1\r\n");

    EXPECT_EQ(s.read(c.file), "LINE 1\r\n");
    // The row shows the name as typed, before blanks and small letters are changed.
    EXPECT_EQ(s.shown(0), padded(std::string("Filename - ") + c.typed))
        << "the field's prompt while it waited";
    EXPECT_EQ(row_text(s.platform.screen, 0), padded(""));
    EXPECT_TRUE(s.platform.printer.to_file());
    EXPECT_TRUE(s.platform.printer.device_printer());
    EXPECT_FALSE(s.platform.printer.console());
    EXPECT_TRUE(s.platform.screen.cursor_visible());
  }
}

TEST(PrintError, AnExistingFileIsEmptiedFirst) {
  ErrorSession s;
  // The old text is longer than the new, so overwriting without emptying would leave its tail
  // behind.
  s.write("OUT.PRN", "old output that must go");
  s.term.type('F', "OUT", key::kEnter);
  s.platform.printer.print("new");
  EXPECT_EQ(s.read("OUT.PRN"), "new");
}

TEST(PrintError, AFileThatCannotBeCreatedEndsThroughTheErrorScreen) {
  ErrorSession s;
  s.term.type('F', "\\NODIR\\OUT", key::kEnter);
  // REPORT is the running routine, yet the log must name PRINT_ERROR as the place of the failure.
  Routine routine(s.platform.routines, "REPORT");

  auto broke = break_of([&] { s.platform.printer.print("x"); });

  ASSERT_TRUE(broke.has_value());
  // "Proc PRINT_ERROR line <N>, open error \NODIR\OUT.PRN (2): <reason>"
  const std::string log = s.log();
  const std::string head = "Date: 03/07/24 Time: 09:05:07 ** Error: Proc PRINT_ERROR line ";
  const std::string tail = ", open error \\NODIR\\OUT.PRN (2): No such file or directory\r\n";
  // Both substr calls below subtract unsigned sizes, so a log that is too short must stop the test
  // first.
  ASSERT_GT(log.size(), head.size() + tail.size()) << log;
  EXPECT_EQ(log.substr(0, head.size()), head) << log;
  EXPECT_EQ(log.substr(log.size() - tail.size()), tail) << log;
  // What remains between head and tail is the line number; any number passes, as long as it is
  // digits only.
  const std::string line = log.substr(head.size(), log.size() - head.size() - tail.size());
  EXPECT_EQ(line.find_first_not_of("0123456789"), std::string::npos) << log;
  EXPECT_EQ(s.shown(6),
            " ║ *** An unrecoverable error has occurred! ***                               ║ ");
}

}  // namespace
}  // namespace varn
