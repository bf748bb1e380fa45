/*
 * Runs parse_command_options on small argument lists and compares the options, operands and error
 * text it returns with written-out expectations. The expected error texts are also compared with
 * what getopt_long prints for the same arguments, so a wrong expectation fails too. Both sides
 * build their options from one table, which keeps the two comparable.
 */
#include "platform/command_line/command_options.h"

#include <getopt.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace varn::testing {
namespace {

using ::testing::ElementsAre;

// The order matters: parsed options are reported by index here, so drive is 0, module 1 and repair
// 3. A letter of 0 means no short form. The shared "m" of module and manual makes --m ambiguous,
// while --mod fits only module.
constexpr CommandOption kOptions[] = {
    {"drive", true, 'd'},    {"module", true, 'm'}, {"manual", true, 0}, {"repair", false, 'r'},
    {"help", false, 'h'},    {"version", false, 0},
};

ParsedCommandLine parse(std::vector<std::string> args) {
  // Inserted before the pointers are taken, since a later insertion would move the strings they
  // point to.
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return parse_command_options(static_cast<int>(args.size()), argv.data(), kOptions);
}

// What glibc's getopt_long itself prints on stderr for these arguments and
// the same options, without the "prog: " before it and the line break.
std::string getopt_own_message(std::vector<std::string> args) {
  std::vector<option> longs;
  std::string letters;
  for (const CommandOption& o : kOptions) {
    // Each its own code, as getopt finds an abbreviation of two options ambiguous only then.
    longs.push_back({o.name, o.takes_argument ? required_argument : no_argument, nullptr,
                     0x100 + static_cast<int>(longs.size())});
    // A colon marks a letter that takes an argument; this table gives "d:m:rh".
    if (o.letter != 0) letters += std::string(1, o.letter) + (o.takes_argument ? ":" : "");
  }
  longs.push_back({nullptr, 0, nullptr, 0});
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::fflush(stderr);
  const int saved = ::dup(2);
  FILE* captured = std::tmpfile();
  ::dup2(::fileno(captured), 2);
  // In glibc, 0 restarts the whole scan, including a position left inside a letter group such as
  // -rx by an earlier call.
  optind = 0;
  opterr = 1;
  int c;
  while ((c = getopt_long(static_cast<int>(args.size()), argv.data(), letters.c_str(), longs.data(), nullptr)) != -1) {
    if (c == '?') break;
  }
  // Must come before descriptor 2 is restored, so that buffered text still reaches the temporary
  // file.
  std::fflush(stderr);
  ::dup2(saved, 2);
  ::close(saved);
  std::string text(4096, '\0');
  std::rewind(captured);
  text.resize(std::fread(text.data(), 1, text.size(), captured));
  std::fclose(captured);
  if (text.starts_with("prog: ")) text.erase(0, 6);
  if (text.ends_with('\n')) text.pop_back();
  return text;
}

TEST(CommandOptionsTest, OptionsInEachFormAndOperandsAnywhere) {
  // In -rm, r takes no argument, so m follows and takes Y. The -- ends the options, which leaves
  // --help as an operand.
  const ParsedCommandLine p =
      parse({"one", "--drive=/a", "-d", "/b", "--mod", "X", "-rm", "Y", "two", "--rep", "--", "--help"});
  EXPECT_EQ(p.error, "");
  std::vector<std::pair<size_t, std::string>> given;
  for (const GivenOption& o : p.options) given.emplace_back(o.index, o.argument);
  EXPECT_THAT(given, ElementsAre(std::pair<size_t, std::string>{0, "/a"}, std::pair<size_t, std::string>{0, "/b"},
                                 std::pair<size_t, std::string>{1, "X"}, std::pair<size_t, std::string>{3, ""},
                                 std::pair<size_t, std::string>{1, "Y"}, std::pair<size_t, std::string>{3, ""}));
  EXPECT_THAT(p.operands, ElementsAre("one", "two", "--help"));
}

// Each usage error in getopt's own words, the message checked against what
// getopt prints itself.
TEST(CommandOptionsTest, UsageErrorsAreWordedAsGetoptWordsThem) {
  // After one dash each character is a letter, so -bogus fails at b. An abbreviation such as --dr
  // is reported by its full name.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
      {{"x", "--repairs"}, "unrecognized option '--repairs'"},
      {{"--m=x"}, "option '--m=x' is ambiguous; possibilities: '--module' '--manual'"},
      {{"-x"}, "invalid option -- 'x'"},
      {{"--repair", "-rx"}, "invalid option -- 'x'"},
      {{"-bogus"}, "invalid option -- 'b'"},
      {{"--drive"}, "option '--drive' requires an argument"},
      {{"--dr"}, "option '--drive' requires an argument"},
      {{"-d"}, "option requires an argument -- 'd'"},
      {{"--help=1"}, "option '--help' doesn't allow an argument"},
      {{"--vers=1"}, "option '--version' doesn't allow an argument"},
  };
  for (const auto& [args, message] : cases) {
    EXPECT_EQ(parse(args).error, message) << args.back();
    EXPECT_EQ(getopt_own_message(args), message) << args.back();
  }
}

TEST(CommandOptionsTest, AUsageErrorPointsToHelp) {
  EXPECT_EQ(usage_error_text("varnpas-check", "unrecognized option '--bogus'"),
            "varnpas-check: unrecognized option '--bogus'\n"
            "Try 'varnpas-check --help' for more information.\n");
}

}  // namespace
}  // namespace varn::testing
