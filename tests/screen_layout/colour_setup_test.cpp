// COLORSET: the colour variables from the built-in tables and from a colour
// file.
#include "screen_layout/colour_setup.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "suite/colour_file.h"
#include "support/session_fixture.h"

namespace varn::shell_testing {
namespace {

// Runs load_colours on a fresh session and checks the settings it leaves in the theme's colour
// variables. With no COLORSET.DAT on the session's drive the values come from the built-in tables
// for a colour or a monochrome display; a test that wants a file writes it before the call, in
// most cases built with dbf_bytes from the field list of colour_fields. Settings are strings, so
// parsed turns them into attributes to compare, and some are compared as text too. A file that
// cannot serve ends in a Break.
ColourSetting parsed(const std::string& spec, bool monochrome = false) {
  return ColourSetting().parse(spec, monochrome);
}

// One field for each role, in the order of kColourRoles; the tests rely on that order when they
// fill record values by position, as with first[9] for XWHITE.
std::vector<std::pair<std::string, int>> colour_fields(int width = 19) {
  std::vector<std::pair<std::string, int>> fields;
  for (const std::string_view role : kColourRoles) fields.emplace_back(colour_field_name(role), width);
  return fields;
}

TEST(LoadColours, BuiltInTablesGiveTheColoursTheirNamesSay) {
  struct Case {
    const char* name;
    Attribute colour;      // standard attribute on a colour display
    Attribute monochrome;  // and on a monochrome one
  };
  const Case cases[] = {
      {"INVERSE", 0x4F, 0x70},  {"BINVERSE", 0xCF, 0xF0}, {"BINVERSE2", 0x9F, 0xF0},
      {"INVERSE1", 0x40, 0x70}, {"INVERSE2", 0x1F, 0x70}, {"YELLOW", 0x0E, 0x07},
      {"CYAN", 0x0B, 0x07},     {"RED", 0x0C, 0x07},      {"BLUE", 0x09, 0x07},
      {"WHITE", 0x0F, 0x07},    {"RBLINK", 0x8C, 0x87},   {"WBLINK", 0x8F, 0x87},
      {"MBLINK", 0x8D, 0x87},   {"GBLINK", 0x8A, 0x87},   {"YBLINK", 0x8E, 0x87},
      {"CBLINK", 0x8B, 0x87},   {"GREEN", 0x0A, 0x07},    {"MAGENTA", 0x0D, 0x07},
  };
  Session colour(true), mono(false);
  load_colours(colour.platform, colour.theme);
  load_colours(mono.platform, mono.theme);
  ASSERT_EQ(std::size(cases), kColourVariableNames.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The table of cases is walked in step with kColourVariableNames, so a changed order has to
    // stop the test here before the wrong variable is compared.
    ASSERT_STREQ(kColourVariableNames[i].name, c.name);
    const std::string& on_colour = colour.theme.colours.*kColourVariableNames[i].member;
    const std::string& on_mono = mono.theme.colours.*kColourVariableNames[i].member;
    const ColourSetting cs = parsed(on_colour);
    EXPECT_EQ(cs.standard(), c.colour) << on_colour;
    EXPECT_EQ(cs.enhanced(), 0x70);
    EXPECT_EQ(cs.unselected(), 0x70);
    EXPECT_EQ(cs.border(), 0x00);
    const ColourSetting ms = parsed(on_mono, true);
    EXPECT_EQ(ms.standard(), c.monochrome) << on_mono;
    EXPECT_EQ(ms.enhanced(), 0x70);
    EXPECT_EQ(ms.unselected(), 0x70);
    // Monochrome knows four settings: W/N gives 07, N/W gives 70, and the star adds the blink bit
    // 80, giving 87 and F0.
    EXPECT_TRUE(on_mono == "N/W,N/W,,," || on_mono == "N*/W,N/W,,," || on_mono == "W/N,N/W,,," ||
                on_mono == "W*/N,N/W,,,")
        << on_mono;
  }
  EXPECT_EQ(colour.theme.colours.WHITE, "W+/n,n/w,n/w,,n/w");
  EXPECT_EQ(colour.theme.colours.RED, "R+/n,n/W,n/w,,n/w");
}

TEST(LoadColours, ColourFileGivesEachVariableItsFieldFromTheFirstRecord) {
  Session s;
  // The second record differs from the first in each field, so a value taken from the wrong record
  // would show.
  std::vector<std::string> first(18, "W/N"), second(18, "R/G");
  first[9] = "GR+/B";  // XWHITE
  first[0] = "W+/R,n/w";
  auto fields = colour_fields();
  fields.emplace_back("OTHER", 5);
  write_bytes(s.drive / "COLORSET.DAT", dbf_bytes(fields, {first, second}));
  Platform& p = s.platform;
  // Starting from area 3 lets the check for area 1 below show that load_colours itself changed the
  // selection.
  p.tables.select(3);
  load_colours(s.platform, s.theme);

  const ColourVariables& c = s.theme.colours;
  EXPECT_EQ(c.WHITE, "GR+/B" + std::string(14, ' '));  // trailing blanks included
  EXPECT_EQ(c.INVERSE, "W+/R,n/w" + std::string(11, ' '));
  EXPECT_EQ(c.MAGENTA, "W/N" + std::string(16, ' '));
  EXPECT_EQ(p.tables.selected(), 1);
  p.tables.select(10);
  EXPECT_FALSE(p.tables.used());

  // GR+/B sets no enhanced pair: the one in force stays.
  p.screen.set_colour("W/N,G/R");
  s.theme.colour(c.WHITE);
  // GR+ is yellow, 0E, on blue, 1, hence 1E; the 42 is G/R from before, green 2 on red 4.
  EXPECT_EQ(p.screen.colour().standard(), 0x1E);
  EXPECT_EQ(p.screen.colour().enhanced(), 0x42);
}

TEST(LoadColours, AColourFileThatIsASymbolicLinkIsReadThroughItAndLeftAsItWas) {
  Session s;
  testing::TempDir shared;
  std::vector<std::string> first(18, "W/N");
  first[9] = "GR+/B";  // XWHITE
  const std::string bytes = dbf_bytes(colour_fields(), {first});
  write_bytes(shared.path() / "colours.dbf", bytes);
  ASSERT_EQ(::symlink((shared.path() / "colours.dbf").c_str(), (s.drive / "COLORSET.DAT").c_str()), 0);
  s.platform.tables.set_exclusive(true);  // as at the start
  load_colours(s.platform, s.theme);
  EXPECT_EQ(s.theme.colours.WHITE, "GR+/B" + std::string(14, ' '));
  EXPECT_EQ(read_bytes(shared.path() / "colours.dbf"), bytes);
  // is_symlink looks at the link itself, so this fails if the link was replaced by a plain file.
  EXPECT_TRUE(std::filesystem::is_symlink(s.drive / "COLORSET.DAT"));
}

TEST(LoadColours, ColourFileWithoutRecordsLeavesEveryVariableBlank) {
  Session s;
  write_bytes(s.drive / "COLORSET.DAT", dbf_bytes(colour_fields(10), {}));
  load_colours(s.platform, s.theme);
  for (const auto& v : kColourVariableNames) {
    SCOPED_TRACE(v.name);
    const std::string& value = s.theme.colours.*v.member;
    EXPECT_EQ(value.find_first_not_of(' '), std::string::npos) << value;
  }
  // Even an all-blank setting can be put in force: the standard colour is then 07, white on black.
  s.theme.colour(s.theme.colours.BLUE);
  EXPECT_EQ(s.platform.screen.colour().standard(), 0x07);
}

TEST(LoadColours, ColourFileThatLacksAFieldOrIsNoTableEndsTheProgram) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* message;
  };
  auto without_magenta = colour_fields();
  // MAGENTA is the last role, so this takes away XMAGENTA and leaves the other seventeen fields in
  // place.
  without_magenta.pop_back();
  const Case cases[] = {
      {"lacks XMAGENTA", dbf_bytes(without_magenta, {{}}), "undefined identifier XMAGENTA"},
      {"not a table", "this is not a table at all, only some text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    write_bytes(s.drive / "COLORSET.DAT", c.bytes);
    try {
      load_colours(s.platform, s.theme);
      FAIL() << "no break";
    } catch (const Break& b) {
      EXPECT_FALSE(b.message.empty());
      EXPECT_NE(b.message.find(c.message), std::string::npos) << b.message;
      EXPECT_NE(b.message.find("COLORSET"), std::string::npos) << b.message;
    }
  }
}

}  // namespace
}  // namespace varn::shell_testing
