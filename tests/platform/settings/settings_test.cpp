/*
 * Checks how load_settings combines its defaults, VARNPAS.INI and the VARNPAS_ variables, and how
 * it words a refusal. Most tests go through the fixture's load(), which writes the file into a
 * temporary start directory and passes a made-up environment instead of the process's own. A good
 * load is then compared field by field, a bad one by its status message. The test of
 * forget_password_variables differs: it changes the real process environment and has to clean up
 * after itself.
 */
#include "platform/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/files/fault_plan.h"
#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;

using ::testing::HasSubstr;
using ::testing::Not;

// Repeats a whole string, so a UTF-8 character of several bytes can be multiplied; std::string(n,
// ch) repeats a single byte only.
std::string repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class SettingsTest : public ::testing::Test {
 protected:
  // An empty ini writes nothing and leaves whatever already stands at that path. The tests with a
  // directory or a FIFO in place of the file depend on this, and a file from an earlier call stays
  // until a test removes or rewrites it.
  Result<Settings> load(const std::string& ini, std::vector<std::string> env = {}) {
    if (!ini.empty()) start.write("VARNPAS.INI", ini);
    env.push_back("HOME=/somewhere");  // names of other programs are not ours
    // The pointers are taken only once env is complete, since a later push_back could move the
    // strings and leave them dangling. The closing null ends the list, as in environ.
    std::vector<char*> pointers;
    for (std::string& e : env) pointers.push_back(e.data());
    pointers.push_back(nullptr);
    return load_settings(start.path(), pointers.data());
  }
  TempDir start, elsewhere;
};

TEST_F(SettingsTest, DefaultsWithoutFileOrEnvironment) {
  auto s = load("");
  ASSERT_TRUE(s) << s.status().to_string();
  EXPECT_EQ(s->drive, start.path());
  EXPECT_TRUE(s->drive_letters.empty());
  EXPECT_EQ(s->master_password, "VARN");
  EXPECT_EQ(s->sample_user, "DEMO USER");
  EXPECT_EQ(s->sample_password_1, "DU");
  EXPECT_EQ(s->sample_password_2, "DEMOPW");
  EXPECT_EQ(s->tone, Settings::ToneMode::automatic);
  EXPECT_TRUE(s->mouse);
  EXPECT_EQ(s->monochrome, Settings::Monochrome::automatic);
  EXPECT_EQ(s->printer, "/dev/lp0");
}

TEST_F(SettingsTest, FileLinesCommentsAndEnvironmentOverrides) {
  std::filesystem::create_directory(start / "suite");
  // The file mixes a byte order mark, CRLF and LF line ends, an empty line, a comment and a key in
  // capitals. Tone and drive D show the environment at work: tone is bell in the file but off in
  // the variable, and off wins, while D comes from the variable alone.
  auto s = load(
      "\xEF\xBB\xBF# installation settings\r\n"
      "\r\n"
      "drive = suite\r\n"
      "Drive.c=" + elsewhere.path().string() + "\n"
      "master_password = AB#CD\n"
      "sample_user =  TWO WORDS \n"
      "tone = bell\n"
      "mouse = OFF\n"
      "monochrome = on\n"
      "printer = /tmp/printer out\n",
      {"VARNPAS_TONE=off", "VARNPAS_DRIVE_D=" + elsewhere.path().string(),
       "VARNPAS_SAMPLE_PASSWORD_2=XY"});
  ASSERT_TRUE(s) << s.status().to_string();
  // A relative drive is taken from the start directory, not from the working directory of the
  // process.
  EXPECT_EQ(s->drive, start / "suite");
  // The key was written "Drive.c", yet the letter is stored as a capital.
  EXPECT_EQ(s->drive_letters.at('C'), elsewhere.path());
  EXPECT_EQ(s->drive_letters.at('D'), elsewhere.path());
  // A # inside a value belongs to it; the password is not cut to "AB".
  EXPECT_EQ(s->master_password, "AB#CD");
  EXPECT_EQ(s->sample_user, "TWO WORDS");
  EXPECT_EQ(s->sample_password_2, "XY");
  EXPECT_EQ(s->tone, Settings::ToneMode::off);
  EXPECT_FALSE(s->mouse);
  EXPECT_EQ(s->monochrome, Settings::Monochrome::on);
  EXPECT_EQ(s->printer, "/tmp/printer out");
}

TEST_F(SettingsTest, PasswordsAndTheUserAreCodePage437CountedInCharacters) {
  // Thirty characters is the longest user accepted, so a count of the 60 bytes would refuse this
  // one. The password likewise has 7 characters in 13 bytes. Its literal is split before "ABC"
  // because A, B and C are hex digits and would otherwise be read into the \x escape.
  auto s = load("sample_user = " + repeated("\xC3\xA9", 30) + "\n",  // 30 e acute: 60 bytes
                {"VARNPAS_MASTER_PASSWORD=\xC3\x9F\xCE\xB2\xE2\x95\x90\xE2\x8C\x82" "ABC"});
  ASSERT_TRUE(s) << s.status().to_string();
  EXPECT_EQ(s->sample_user, std::string(30, '\x82'));
  // sharp s and beta are both E1h; double line CDh; the house 7Fh (typed, it is that key).
  EXPECT_EQ(s->master_password, "\xE1\xE1\xCD\x7F" "ABC");
}

TEST_F(SettingsTest, ThePasswordVariablesLeaveTheEnvironment) {
  // putenv places these very buffers in the environment, where setenv would make copies. That lets
  // the test look into the strings afterwards, and it means they must outlive their entries. The
  // lower-case name shows that password variables are matched whatever their case.
  std::string master = "VARNPAS_MASTER_PASSWORD=OPENUP";
  std::string sample = "VARNPAS_sample_password_2=XY";
  std::string tone = "VARNPAS_TONE=off";
  ASSERT_EQ(::putenv(master.data()), 0);
  ASSERT_EQ(::putenv(sample.data()), 0);
  ASSERT_EQ(::putenv(tone.data()), 0);
  forget_password_variables();
  EXPECT_EQ(std::getenv("VARNPAS_MASTER_PASSWORD"), nullptr);
  EXPECT_EQ(std::getenv("VARNPAS_sample_password_2"), nullptr);
  ASSERT_NE(std::getenv("VARNPAS_TONE"), nullptr);
  EXPECT_STREQ(std::getenv("VARNPAS_TONE"), "off");
  // The values are gone from memory too, not only from the list.
  EXPECT_EQ(master.find("OPENUP"), std::string::npos);
  EXPECT_EQ(sample.find("XY"), std::string::npos);
  ::unsetenv("VARNPAS_TONE");
}

TEST_F(SettingsTest, TheEnvironmentMendsABadFileValue) {
  // "loud" alone is refused, as the table in the next test shows. A file value that the
  // environment overrides must therefore not fail the load.
  auto s = load("tone = loud\n", {"VARNPAS_TONE=console"});
  ASSERT_TRUE(s) << s.status().to_string();
  EXPECT_EQ(s->tone, Settings::ToneMode::console);
}

TEST_F(SettingsTest, ValuesThatMakeNoSenseNameTheSettingAndNeverAPassword) {
  struct Case {
    std::string ini;
    std::vector<std::string> env;
    std::string message;
  };
  // SECRET99 has 8 characters, one over the limit, and serves as a marker: if a message quoted the
  // value, the search for "SECRET" below would find it. The misspelt key and the line without "="
  // carry it too, since a password may well stand there. The drive.Q row names the file that the
  // load has just written, a path that exists but is no directory.
  const Case cases[] = {
      {"master_password = SECRET99\n", {}, "setting master_password: longer than 7 characters (VARNPAS.INI line 1)"},
      {"sample_password_1 =\n", {}, "setting sample_password_1: empty"},
      {"", {"VARNPAS_SAMPLE_PASSWORD_2=SECRET99"}, "setting sample_password_2: longer than 7 characters (VARNPAS_SAMPLE_PASSWORD_2)"},
      {"sample_user = " + std::string(31, 'N') + "\n", {}, "setting sample_user: longer than 30"},
      {"drive = nowhere\n", {}, "setting drive: not a directory"},
      {"drive.Q = VARNPAS.INI\n", {}, "setting drive.Q: not a directory"},
      {"", {"VARNPAS_DRIVE=/nonexistent/x"}, "setting drive: not a directory: /nonexistent/x (VARNPAS_DRIVE)"},
      {"tone = loud\n", {}, "setting tone: \"loud\" is not console, bell or off"},
      {"mouse = yes\n", {}, "setting mouse: \"yes\" is not on or off"},
      {"monochrome = maybe\n", {}, "setting monochrome: \"maybe\" is not auto, on or off"},
      {"printer =\n", {}, "setting printer: empty"},
      {"# ok\nmaster_pasword = SECRET99\n", {}, "VARNPAS.INI line 2: unknown setting \"master_pasword\""},
      {"drive.1 = /tmp\n", {}, "unknown setting \"drive.1\""},
      {"SECRET99\n", {}, "VARNPAS.INI line 1: not a \"key = value\" line"},
      {"", {"VARNPAS_TONEE=bell"}, "VARNPAS_TONEE: unknown setting"},
      // Passwords and the user are the program's text: code page 437 characters
      // the password prompt can take.
      {"master_password = SE\tCRET\n", {}, "setting master_password: holds a control character (VARNPAS.INI line 1)"},
      {"", {"VARNPAS_SAMPLE_PASSWORD_1=SECRET\x1B"}, "setting sample_password_1: holds a control character"},
      {"sample_user = PRICE \xE2\x82\xAC\n", {}, "setting sample_user: holds a character that code page 437 lacks"},
      {"", {"VARNPAS_MASTER_PASSWORD=SECR\xFF"}, "setting master_password: holds a character that code page 437 lacks"},
      {"master_password = SECR\xE2\x98\xBA\n", {}, "setting master_password: holds a character that cannot be typed"},
      {"sample_user = " + repeated("\xC3\xA9", 31) + "\n", {}, "setting sample_user: longer than 30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // Rows with an empty ini write no file, so the one from the row before would be loaded again
    // if it stayed. Where there is none, remove just returns false.
    std::filesystem::remove(start / "VARNPAS.INI");
    auto s = load(c.ini, c.env);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.status().code(), Status::Code::invalid);
    EXPECT_THAT(s.status().message(), HasSubstr(c.message));
    EXPECT_THAT(s.status().message(), Not(HasSubstr("SECRET")));
  }
}

TEST_F(SettingsTest, AnUnreadableFileIsAnError) {
  std::filesystem::create_directory(start / "VARNPAS.INI");  // there, but no file to read
  auto s = load("");
  EXPECT_FALSE(s);
  EXPECT_THAT(s.status().message(), HasSubstr("VARNPAS.INI: not a file"));
  std::filesystem::remove(start / "VARNPAS.INI");

  // Opening a FIFO for reading normally waits for a writer, and none comes here. It must be
  // refused by its type, with the same message as the directory.
  ASSERT_EQ(::mkfifo((start / "VARNPAS.INI").c_str(), 0600), 0);  // read by nobody: no hang
  EXPECT_THAT(load("").status().message(), HasSubstr("VARNPAS.INI: not a file"));
  std::filesystem::remove(start / "VARNPAS.INI");

  // A read the system refuses (the file seam's fault plan plays it).
  ScopedFault broken(Fault(FileCall::read, 1, EIO).on_paths_with("VARNPAS.INI"));
  // The text itself is valid, so the failure can come only from the read. The fault's EIO supplies
  // the "Input/output error" in the message.
  s = load("tone = off\n");
  EXPECT_FALSE(s);
  EXPECT_THAT(s.status().message(), HasSubstr("VARNPAS.INI: cannot be read (Input/output error)"));
}

TEST_F(SettingsTest, LinesEndAtLineFeedsAndTheLastOneAtTheEndOfTheFile) {
  // The last line has no line feed and must still count.
  auto s = load("# a comment\r\n\r\ntone = off\r\n\nmouse = off");
  ASSERT_TRUE(s) << s.status().to_string();
  EXPECT_EQ(s->tone, Settings::ToneMode::off);
  EXPECT_FALSE(s->mouse);
  s = load("tone = off\nnot a setting line");
  EXPECT_EQ(s.status().message(), "VARNPAS.INI line 2: not a \"key = value\" line");
}

}  // namespace
}  // namespace varn
