/*
 * Exercises Printer against real files: a port path in a spool directory and printer files on a
 * separate drive directory. Output goes to the port until redirect_to_file names a file, and
 * back_to_port or a device name returns it. A failed print or redirection goes through
 * ErrorDispatch to a handler the test installs, whose reply decides between another try and giving
 * up. The tests then compare the recorded errors and the bytes that reached the disk.
 */
#include "platform/printer/printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/files/fault_plan.h"
#include "support/error_answers.h"
#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;

class PrinterTest : public ::testing::Test {
 protected:
  Printer printer_at(const std::filesystem::path& port) { return Printer(port.string(), paths, errors); }

  // Printer errors answered from a list (true retries, false skips),
  // recording each call's routine and line.
  void answer_print_errors(std::vector<bool> retries) {
    // The handler owns a copy of the list and takes one answer off the front per call. Once the
    // list is empty it answers skip, so a print that goes on failing cannot loop for ever.
    answers.printer = [this, retries](const RuntimeError& e) mutable {
      print_error_calls.push_back({e.procedure, e.line});
      const bool again = retries.empty() ? false : retries.front();
      if (!retries.empty()) retries.erase(retries.begin());
      return ErrorReply::retry_if(again);
    };
  }

  // Declaration order matters here: paths is built from drive, errors from routines, and answers
  // from errors.
  TempDir drive, spool;
  DosPaths paths{drive.path()};
  RoutineStack routines;
  ErrorDispatch errors{routines};
  testing::ErrorAnswers& answers = testing::ErrorAnswers::install(errors);
  std::vector<std::pair<std::string, int>> print_error_calls;
};

TEST_F(PrinterTest, PrintsAppendToThePortFile) {
  Printer printer = printer_at(spool / "lp");
  printer.print("first ");
  printer.print("");
  printer.print("second\r\n");
  EXPECT_EQ(spool.read("lp"), "first second\r\n");
  EXPECT_FALSE(printer.to_file());
}

TEST_F(PrinterTest, AFailedWriteAsksPrintErrorUntilItAnswersFalse) {
  answer_print_errors({true, true, false});
  Routine routine(routines, "PASFUNCT");
  std::filesystem::create_directory(spool / "busy");  // a port nothing can be written to
  Printer printer = printer_at(spool / "busy");
  // Must stay directly above the print call, whose line the recorded error is expected to carry.
  const int line = __LINE__ + 1;
  printer.print("report");
  ASSERT_EQ(print_error_calls.size(), 3u);
  EXPECT_EQ(print_error_calls[0], (std::pair<std::string, int>{"PASFUNCT", line}));
}

// A write cut short (a printer that takes part of the output, then fails):
// PRINT_ERROR is asked, and true sends only what had not gone out.
TEST_F(PrinterTest, AWriteCutShortSendsOnlyTheRestOnRetry) {
  for (bool to_file : {false, true}) {
    SCOPED_TRACE(to_file ? "printer file" : "port");
    print_error_calls.clear();
    answer_print_errors({true});
    Printer printer = printer_at(spool / "lp");
    if (to_file) printer.redirect_to_file("REPORT.PRN");
    const char* written = to_file ? "REPORT.PRN" : "lp";
    {
      // Of the 9 bytes, 4 go out before the failure and the retry must send the other 5. Sending
      // everything again would leave "pagepage one" in the output.
      ScopedFault cut(Fault(FileCall::write, 1, EIO).after_writing(4).on_paths_with(written));
      printer.print("page one\f");
    }
    EXPECT_EQ(print_error_calls.size(), 1u);
    EXPECT_EQ(to_file ? drive.read("REPORT.PRN") : spool.read("lp"), "page one\f");
  }
}

TEST_F(PrinterTest, AMissingDeviceIsNeverCreated) {
  answer_print_errors({false});
  // A missing port file in the spool directory is created by printing, but under /dev that would
  // leave an ordinary file swallowing the output.
  Printer printer("/dev/varn-no-such-printer", paths, errors);
  printer.print("x");
  EXPECT_EQ(print_error_calls.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists("/dev/varn-no-such-printer"));
}

TEST_F(PrinterTest, APrinterThatIsNotReadyDoesNotHangTheProgram) {
  // A pipe with no reader stands for a printer that is off line.
  ASSERT_EQ(::mkfifo((spool / "fifo").c_str(), 0600), 0);
  answer_print_errors({false});
  // Opening a pipe for writing blocks until a reader comes, unless O_NONBLOCK makes it fail at
  // once. The one recorded error shows that print came back.
  Printer printer = printer_at(spool / "fifo");
  printer.print("x");
  EXPECT_EQ(print_error_calls.size(), 1u);
}

TEST_F(PrinterTest, RetryAfterRedirectionWritesThePendingOutputIntoTheFile) {
  std::filesystem::create_directory(spool / "busy");
  Printer printer = printer_at(spool / "busy");
  // The handler runs inside print, while the text is still pending. The retry has to look up the
  // destination again, or the text would go back to the directory that refused it.
  answers.printer = [&](const RuntimeError&) {
    ErrorDispatch::Reentry reentry(errors);
    printer.redirect_to_file("  saved  ");
    return ErrorReply::retry();
  };
  printer.print("pending page");
  EXPECT_TRUE(printer.to_file());
  EXPECT_EQ(printer.file_name(), "\\SAVED.PRN");
  printer.print(", more");
  printer.back_to_port();
  EXPECT_FALSE(printer.to_file());
  EXPECT_EQ(drive.read("SAVED.PRN"), "pending page, more");
}

TEST_F(PrinterTest, RedirectionCreatesTheFileAnewWithItsExtension) {
  drive.write("REPORT.TXT", "old contents");
  Printer printer = printer_at(spool / "lp");
  struct Case {
    const char* typed;
    const char* full_name;
    const char* host;
  };
  // Names are trimmed, put in upper case and given .PRN when the last part has no extension. The
  // dot in x.y belongs to a directory, so z still gets one, and the leading .. stops at the
  // drive's root.
  const Case cases[] = {
      {"report.txt", "\\REPORT.TXT", "REPORT.TXT"},
      {" out ", "\\OUT.PRN", "OUT.PRN"},
      {"..\\x.y\\z", "\\X.Y\\Z.PRN", "X.Y/Z.PRN"},
  };
  // Redirection does not make missing directories, so this one has to exist before the loop.
  std::filesystem::create_directory(drive / "X.Y");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    printer.redirect_to_file(c.typed);
    ASSERT_TRUE(printer.to_file());
    EXPECT_EQ(printer.file_name(), c.full_name);
    printer.print("new");
    EXPECT_EQ(drive.read(c.host), "new");
  }
  // The first name takes the printer off Z.PRN; the rest show that blanks and device names open no
  // file.
  for (const char* port : {"", "   ", "prn", "LPT1:"}) {
    printer.redirect_to_file(port);
    EXPECT_FALSE(printer.to_file()) << port;
  }
  printer.print("to the port");
  EXPECT_EQ(spool.read("lp"), "to the port");
}

TEST_F(PrinterTest, AFileThatCannotBeCreatedIsAnOpenError) {
  std::vector<RuntimeError> calls;
  answers.open = [&](const RuntimeError& e) {
    calls.push_back(e);
    return ErrorReply::retry_if(calls.size() < 2);  // retry once, then skip
  };
  Printer printer = printer_at(spool / "lp");
  // The directory is missing, so both tries fail with ENOENT and the printer stays at the port.
  printer.redirect_to_file("\\nodir\\out");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, ErrorKind::open);
  EXPECT_EQ(calls[0].description, "open error");
  EXPECT_EQ(calls[0].model, "SET PRINTER");
  EXPECT_EQ(calls[0].file, "\\NODIR\\OUT.PRN");
  EXPECT_EQ(errors.last_os_error(), ENOENT);
  EXPECT_FALSE(printer.to_file());
}

TEST_F(PrinterTest, ANameOfADirectoryIsAnOpenErrorAndWritesNothingInIt) {
  std::vector<RuntimeError> calls;
  answers.open = [&](const RuntimeError& e) {
    calls.push_back(e);
    return ErrorReply::skip();
  };
  std::filesystem::create_directory(drive / "LISTS");
  std::filesystem::create_directory(drive / "X.Y");
  const struct {
    const char* typed;
    const char* full_name;
  } cases[] = {{"LISTS\\", "\\LISTS"}, {"\\LISTS\\", "\\LISTS"}, {"X.Y", "\\X.Y"},
               {"NEW\\", "\\NEW"}};
  Printer printer = printer_at(spool / "lp");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    calls.clear();
    printer.redirect_to_file(c.typed);
    EXPECT_FALSE(printer.to_file());
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].file, c.full_name);
    EXPECT_EQ(errors.last_os_error(), EISDIR);
  }
  EXPECT_TRUE(std::filesystem::is_empty(drive / "LISTS"));
  EXPECT_TRUE(std::filesystem::is_empty(drive / "X.Y"));
  EXPECT_FALSE(std::filesystem::exists(drive / "NEW"));
}

TEST_F(PrinterTest, WithoutAPrintErrorProcedureAFailedWriteEndsTheProgram) {
  // This test sets no answers.printer, so nothing chooses retry or skip and the failure leaves
  // print as a Break.
  Printer printer("/dev/varn-no-such-printer", paths, errors);
  EXPECT_THROW(printer.print("x"), Break);
}

}  // namespace
}  // namespace varn
