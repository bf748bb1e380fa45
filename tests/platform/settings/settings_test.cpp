#include "platform/settings/settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/temp_dir.h"

namespace varn {
namespace {

using testing::TempDir;

using ::testing::HasSubstr;
using ::testing::Not;

class SettingsTest : public ::testing::Test {
 protected:
  Result<Settings> load(const std::string& ini, std::vector<std::string> env = {}) {
    if (!ini.empty()) start.write("VARNPAS.INI", ini);
    env.push_back("HOME=/somewhere");  // names of other programs are not ours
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
  EXPECT_EQ(s->drive, start / "suite");
  EXPECT_EQ(s->drive_letters.at('C'), elsewhere.path());
  EXPECT_EQ(s->drive_letters.at('D'), elsewhere.path());
  EXPECT_EQ(s->master_password, "AB#CD");
  EXPECT_EQ(s->sample_user, "TWO WORDS");
  EXPECT_EQ(s->sample_password_2, "XY");
  EXPECT_EQ(s->tone, Settings::ToneMode::off);
  EXPECT_FALSE(s->mouse);
  EXPECT_EQ(s->monochrome, Settings::Monochrome::on);
  EXPECT_EQ(s->printer, "/tmp/printer out");
}

TEST_F(SettingsTest, TheEnvironmentMendsABadFileValue) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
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
  EXPECT_THAT(s.status().message(), HasSubstr("VARNPAS.INI"));
}

}  // namespace
}  // namespace varn
