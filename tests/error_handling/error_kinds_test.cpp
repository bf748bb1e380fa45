// Run-time errors from real failing operations, each to the procedure of its
// kind and its message on the error screen and in the log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "error_handling/error_session.h"
#include "platform/errors/arithmetic.h"

namespace varn {
namespace {

using Tone = RecordingToneSink::Tone;

// A value that must never show: it stands for a password in a field.
const std::string kSecret = "PW7SECRET";

// The error screen's row of the message: "Error: " and the message between
// the frame's sides.
std::string error_row(const std::string& message) {
  std::string text = "Error: " + message;
  // Pads the text to 75 columns, which with the frame and the blanks around it makes a row of 80.
  // resize counts bytes and cuts a longer text without notice, so this holds for plain ASCII
  // messages of up to 68 characters.
  text.resize(75, ' ');
  return " ║ " + text + "║ ";
}

void make_table(ErrorSession& s, const std::string& name) {
  s.platform.tables.create(name, {{"NAME", db::FieldType::character, 10, 0},
                                  {"AGE", db::FieldType::numeric, 3, 0}});
}

// Each case runs its failing call inside a Routine of the given name. The test then looks for one
// message in two places: row 9 of the screen and the log, where the system's reason may follow.
TEST(ErrorKinds, EachKindReachesItsProcedureWithItsMessage) {
  struct Case {
    const char* what;
    const char* routine;
    // Sets up, then runs the failing operation, setting line on its line.
    std::function<void(ErrorSession&, int& line)> run;
    // The message after "Proc <routine> line <line>, ".
    std::string message;
    // What the log adds to the message: the system's reason.
    std::string logged_reason = {};
  } cases[] = {
      {"an operator given a text (EXPR_ERROR)", "PASFUNCT",
       [](ErrorSession& s, int& line) {
         // The assignment comes first because the failing call does not return, and both share a
         // source line because the message names the line the call stands on. Splitting them would
         // put the expected number off.
         line = __LINE__, divide(s.platform.errors, kSecret, 2.0);
       },
       "type mismatch"},
      {"a text assigned to a number field (MISC_ERROR)", "PASFUNCT",
       [](ErrorSession& s, int& line) {
         make_table(s, "T");
         // A failed ASSERT leaves the lambda only; the test then stops at the check for an error
         // screen, since no error was raised.
         ASSERT_TRUE(s.platform.tables.use("T", true));
         s.platform.tables.append_blank();
         line = __LINE__, s.platform.tables.put("AGE", kSecret);
       },
       "type mismatch"},
      {"a field the table lacks (UNDEF_ERROR)", "F_GETPAS",
       [](ErrorSession& s, int& line) {
         make_table(s, "T");
         ASSERT_TRUE(s.platform.tables.use("T", true));
         line = __LINE__, s.platform.tables.get("NOSUCH");
       },
       "undefined identifier NOSUCH"},
      {"a table in a directory that does not exist (OPEN_ERROR)", "FOPENPAS",
       [](ErrorSession& s, int& line) {
         s.platform.tables.set_exclusive(false);
         line = __LINE__, s.platform.tables.use("\\VARNX\\VARNPAS.CFG");
       },
       "open error \\VARNX\\VARNPAS.CFG (2)", ": No such file or directory"},
      {"a table whose count runs past its records (DB_ERROR)", "FOPENPAS",
       [](ErrorSession& s, int& line) {
         make_table(s, "\\VARNX.CFG");
         std::string dbf = s.read("VARNX.CFG");
         // Byte 4 is the low byte of the header's record count: the new table has no records and
         // now claims 9.
         dbf[4] = '\x09';
         s.write("VARNX.CFG", dbf);
         line = __LINE__, s.platform.tables.use("\\VARNX.CFG", false);
       },
       "database file corrupted \\VARNX.CFG"},
      {"an index whose header is damaged (DB_ERROR)", "CINDEX",
       [](ErrorSession& s, int& line) {
         make_table(s, "T");
         ASSERT_TRUE(s.platform.tables.use("T", true));
         s.platform.tables.index_on("NAME", "T.NTX");
         // The table is closed before the index file is read and changed, then opened again
         // without the index, so that set_index is the call that meets the damage.
         s.platform.tables.close();
         std::string ntx = s.read("T.NTX");
         ASSERT_GT(ntx.size(), 2u);
         ntx[0] = ntx[1] = '\xFF';
         s.write("T.NTX", ntx);
         ASSERT_TRUE(s.platform.tables.use("T", true));
         line = __LINE__, s.platform.tables.set_index("T.NTX");
       },
       "index file corrupted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ErrorSession s;
    // A key typed ahead answers the error screen, which waits for one before it breaks off.
    s.term.type('x');
    int line = 0;
    auto broke = break_of([&] {
      Routine routine(s.platform.routines, c.routine);
      c.run(s, line);
    });
    ASSERT_TRUE(broke.has_value()) << "no error screen";
    const std::string message =
        std::string("Proc ") + c.routine + " line " + std::to_string(line) + ", " + c.message;
    EXPECT_EQ(s.shown(9), error_row(message));
    EXPECT_EQ(s.log(), ErrorSession::log_line(message + c.logged_reason));
    // Searches the whole screen and log, not just the message, as two cases hand the secret to the
    // failing call.
    EXPECT_EQ(screen_text(s.term.frame()).find(kSecret), std::string::npos);
    EXPECT_EQ(s.log().find(kSecret), std::string::npos);
  }
}

TEST(ErrorKinds, AFailedWriteNamesFileAndCauseOnTheScreenAndWholeInTheLog) {
  // The screen row holds 74 characters: a long line loses the file's
  // directory on the screen, then the routine and line; the log keeps it whole.
  enum Form { whole, without_directory, without_routine };
  struct Case {
    const char* routine;
    const char* directory;
    // With a three-digit line number, the first message takes 71 columns including "Error: " and
    // fits. The second would take 79, and takes 70 without its directory. The third is still 76
    // without the directory, so the routine and line go too, which leaves 53.
    Form form;
  } cases[] = {
      {"X", "\\", whole},
      {"X", "\\VARNPOS\\", without_directory},
      {"PASEDIT", "\\VARNPOS\\", without_routine},
  };
  const std::string cause = ": No space left on device";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.directory);
    ErrorSession s;
    s.term.type('x');
    RuntimeError e;
    e.kind = ErrorKind::database;
    e.description = "write error";
    e.file = std::string(c.directory) + "NOTES.DBF";
    e.os_error = ENOSPC;
    int line = 0;
    auto broke = break_of([&] {
      Routine routine(s.platform.routines, c.routine);
      line = __LINE__, s.platform.errors.raise(e);
    });
    ASSERT_TRUE(broke.has_value());
    const std::string proc = std::string("Proc ") + c.routine + " line " + std::to_string(line) + ", ";
    const std::string logged = proc + "write error " + e.file + cause;
    const std::string shown = c.form == whole               ? logged
                              : c.form == without_directory ? proc + "write error NOTES.DBF" + cause
                                                            : "write error NOTES.DBF" + cause;
    // Holds the cases to their purpose: the expected text must fit the row, and a shortened one
    // must have been too long in full.
    ASSERT_LE(7 + shown.size(), 74u);
    if (c.form != whole) {
      EXPECT_GT(7 + logged.size(), 74u);
    }
    EXPECT_EQ(s.shown(9), error_row(shown));
    EXPECT_EQ(s.log(), ErrorSession::log_line(logged));
  }
}

TEST(ErrorKinds, AZeroDivideIsAnsweredSilently) {
  ErrorSession s;
  // Row 9 is where the error screen puts its message, so a screen shown by mistake would overwrite
  // this text.
  s.platform.screen.say(9, 3, "what the screen held");
  const Screen::Cells before = s.platform.screen.cells();
  ErrorDispatch& errors = s.platform.errors;

  EXPECT_EQ(modulus(errors, 7.0, 0.0), Value(7.0)) << "the remainder by zero is the dividend";
  EXPECT_EQ(divide(errors, 7.0, 0.0), Value(0.0)) << "the quotient by zero is 0";
  EXPECT_EQ(modulus(errors, -2.5, 0.0), Value(-2.5));

  EXPECT_EQ(s.platform.screen.cells(), before);
  EXPECT_EQ(s.tones.tones, std::vector<Tone>{});
  EXPECT_FALSE(s.exists("VARNERR.TXT"));
}

TEST(ErrorKinds, ATableHeldExclusivelyElsewhereIsHandedBackSilently) {
  ErrorSession s;
  make_table(s, "T");
  db::WorkAreas& tables = s.platform.tables;
  ASSERT_TRUE(tables.use("T", true));
  const Screen::Cells before = s.platform.screen.cells();

  // The second area asks for the table the first one holds exclusively. The refusal comes back as
  // false with neterr set, so a caller has to test the result before it uses the area.
  tables.select(2);
  EXPECT_FALSE(tables.use("T", true));

  EXPECT_TRUE(tables.neterr());
  EXPECT_FALSE(tables.used()) << "nothing is open in the area";
  EXPECT_EQ(s.platform.screen.cells(), before);
  EXPECT_EQ(s.tones.tones, std::vector<Tone>{});
  EXPECT_FALSE(s.exists("VARNERR.TXT"));
}

TEST(ErrorKinds, AFailedPrinterWriteIsPutToTheUser) {
  ErrorSession s;  // its printer port cannot be written
  // Answers the prompt with Ignore ahead of time; print then returns, and the test goes on without
  // break_of.
  s.term.type('i');
  Routine routine(s.platform.routines, "REPORT");

  // The call must stay on the very next line, or the number in the prompt differs.
  const int line = __LINE__ + 1;
  s.platform.printer.print("a line for the printer\r\n");

  std::string prompt = "Proc REPORT line " + std::to_string(line) +
                       "  Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit...";
  prompt.resize(80, ' ');
  EXPECT_EQ(s.shown(0), prompt);
  EXPECT_FALSE(s.exists("VARNERR.TXT"));
  EXPECT_EQ(s.tones.tones, std::vector<Tone>{});
}

}  // namespace
}  // namespace varn
