/*
 * Tests which command lines are answered with text and which are left to start the program. Each
 * test passes its arguments through one helper that puts the program name in front, then checks
 * the optional text that comes back; an empty optional means there is nothing to print.
 */
#include "main_menu/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "build_info.h"

namespace varn::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

std::optional<std::string> answer(std::vector<const char*> args) {
  // Callers list only what follows the program name, so an empty list still gives an argc of 1.
  args.insert(args.begin(), "varnpas");
  return command_line_answer(static_cast<int>(args.size()), args.data());
}

TEST(CommandLineTest, VersionSaysTheProjectVersion) {
  EXPECT_EQ(answer({"--version"}), std::string("varnpas ") + build_info::kVersion + "\n");
  // Words after the first argument do not change the answer.
  EXPECT_EQ(answer({"--version", "more", "words"}), answer({"--version"}));
}

TEST(CommandLineTest, HelpNamesTheSettingsWithTheirDefaults) {
  const std::optional<std::string> help = answer({"--help"});
  ASSERT_TRUE(help);
  EXPECT_THAT(*help, StartsWith("Usage: varnpas [--help | --version]\n"));
  for (const char* named : {"VARNPAS.INI", "VARNPAS_<KEY>", "drive.C ... drive.Z", "master_password",
                            "(VARN)", "sample_user", "(DEMO USER)", "(DU, DEMOPW)", "tone", "mouse",
                            "monochrome", "printer", "(/dev/lp0)", "varnpas(1)"}) {
    EXPECT_THAT(*help, HasSubstr(named));
  }
  // Fits a terminal of 80 columns.
  size_t start = 0;
  // end - start leaves out the line feed, so a line of 79 characters still passes and one of 80
  // fails.
  for (size_t end; (end = help->find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << help->substr(start, end - start);
  }
}

TEST(CommandLineTest, EveryOtherCommandLineRunsTheProgram) {
  // Only an exact first argument counts: case, a trailing blank, an added "=1" or a word in front
  // of "--help" all lead to the program.
  const std::vector<std::vector<const char*>> cases = {
      {},          {""},           {"-h"},          {"--HELP"},   {"--help=1"}, {"--helpx"},
      {"-version"}, {"--version "}, {"x", "--help"}, {"C:\\VARN"}, {"1", "2", "3", "4"},
  };
  for (const std::vector<const char*>& args : cases) {
    EXPECT_EQ(answer(args), std::nullopt) << (args.empty() ? "(none)" : args[0]);
  }
}

}  // namespace
}  // namespace varn::testing
