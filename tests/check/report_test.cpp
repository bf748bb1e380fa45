// What reaches the administrator's terminal and the JSON reader: table bytes
// as the program shows them, escapes in place of control characters, and
// valid UTF-8 always, whatever the suite's files and names hold.
#include <gtest/gtest.h>

#include "check/check_fixture.h"
#include "platform/files/variable_file.h"
#include "suite/shown_text.h"

namespace varn::check {
namespace {

// True iff text is valid UTF-8 holding no control character but newlines.
bool clean_utf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return false;
    const size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;  // C1 controls
    i += n;
  }
  return true;
}

TEST(CheckReport, TableBytesAreShownAsTheProgramShowsThemAndControlsEscaped) {
  CheckSuite suite;
  // A name that would retitle the terminal, stored twice, and a name of
  // code page 437 letters (81h is u with diaeresis).
  const std::string hostile = "EVIL\x1B]0;owned\x07";
  suite.write_passwords({{"MASTER", "VARN"}, {hostile, "A"}, {hostile, "B"}, {"M\x81LLER", "C"}});
  CheckRun run = run_checker({suite.drive_arg()});
  EXPECT_NE(run.out.find("(the first: \"EVIL\\x1B]0;owned\\x07\")"), std::string::npos) << run.out;
  EXPECT_TRUE(clean_utf8(run.out)) << run.out;

  suite.write_passwords({{"MASTER", "VARN"}, {"M\x81LLER", "A"}, {"M\x81LLER", "B"}});
  run = run_checker({suite.drive_arg()});
  EXPECT_NE(run.out.find("(the first: \"MüLLER\")"), std::string::npos) << run.out;
  const CheckRun json = run_checker({suite.drive_arg(), "--json"});
  EXPECT_NE(json.out.find("(the first: \\\"MüLLER\\\")"), std::string::npos) << json.out;
  EXPECT_TRUE(clean_utf8(json.out)) << json.out;
}

// The suite's own path, a directory name VARN.DAT gives in code page 437,
// and a host name that is no UTF-8.
TEST(CheckReport, PathsAreTheHostsBytesAndDosNamesCodePage437) {
  testing::TempDir parent;
  const std::filesystem::path root = parent.path() / "s\xC3\xBCite";  // "süite" in UTF-8
  std::filesystem::create_directories(root / "VARNPOS");
  testing::write_bytes(root / "VARNPOS/VARNPAS.CFG", password_table({{"DEMO", "DU"}}));
  const std::vector<uint8_t> dat = encode_variables({{"E_VARNINV", Value(std::string("\\VARNP\x99S\\"))}});
  testing::write_bytes(root / "VARN.DAT", std::string(dat.begin(), dat.end()));
  CheckRun run = run_checker({"--drive=" + root.string()});
  EXPECT_NE(run.out.find(root.string() + "/VARNPOS/VARNPAS.CFG): error: no master record"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" \\VARNPÖS, "), std::string::npos) << run.out;
  CheckRun json = run_checker({"--drive=" + root.string(), "--json"});
  EXPECT_NE(json.out.find("\"drive\":\"" + root.string() + "\""), std::string::npos) << json.out;
  EXPECT_TRUE(clean_utf8(run.out) && clean_utf8(json.out)) << run.out << json.out;

  const std::filesystem::path bad = parent.path() / "bad\xFF";
  std::filesystem::rename(root, bad);
  run = run_checker({"--drive=" + bad.string()});
  EXPECT_NE(run.out.find("/bad\\xFF/VARNPOS/VARNPAS.CFG): error"), std::string::npos) << run.out;
  json = run_checker({"--drive=" + bad.string(), "--json"});
  EXPECT_NE(json.out.find("/bad\\\\xFF/VARNPOS/VARNPAS.CFG\""), std::string::npos) << json.out;
  EXPECT_TRUE(clean_utf8(run.out) && clean_utf8(json.out)) << run.out << json.out;

  for (const auto& [bytes, shown] : std::vector<std::pair<std::string, std::string>>{
           {"\x81\xE1\xC9", "üß╔"}, {"A\x1B[2J", "A\\x1B[2J"}, {std::string("\0\x7F", 2), "\\x00\\x7F"}}) {
    EXPECT_EQ(table_text(bytes), shown);
  }
  EXPECT_EQ(printable_text("s\xC3\xBCite/\xFF\x1B\xC2\x9B"), "süite/\\xFF\\x1B\\xC2\\x9B");
  EXPECT_EQ(json_string("s\xC3\xBCite\xFF\x1B\""), "\"süite\\\\xFF\\u001b\\\"\"");
}

TEST(CheckReport, QuietJsonPrintsTheDocumentOnly) {
  CheckSuite suite;
  suite.write_passwords({{"DEMO", "DU"}});
  const CheckRun run = run_checker({suite.drive_arg(), "--quiet", "--json"});
  EXPECT_EQ(run.status, kExitProblems);
  EXPECT_EQ(run.out.rfind("{\"drive\":", 0), 0u) << run.out;
  EXPECT_EQ(run.out.find("varnpas-check:"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace varn::check
