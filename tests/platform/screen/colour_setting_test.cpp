#include "platform/screen/colour_setting.h"

#include <gtest/gtest.h>

#include <string>

namespace varn {
namespace {

struct Attrs {
  Attribute standard, enhanced, border, background, unselected;
  friend bool operator==(const Attrs&, const Attrs&) = default;
};

Attrs attrs_of(const ColourSetting& s) {
  return {s.standard(), s.enhanced(), s.border(), s.background(), s.unselected()};
}

std::ostream& operator<<(std::ostream& os, const Attrs& a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "{%02X %02X %X %X %02X}", a.standard, a.enhanced, a.border,
                a.background, a.unselected);
  return os << buf;
}

// A setting with every slot different from the defaults, to show which slots
// a specification leaves alone.
ColourSetting distinctive() { return ColourSetting().parse("W/N,R/G,B,G,GR/G"); }

TEST(ColourSetting, WorkedExampleGivesItsColoursAndGivesBackItsText) {
  const ColourSetting s = ColourSetting().parse("W+/n,n/w,n/w,,n/w");
  EXPECT_EQ(attrs_of(s), (Attrs{0x0F, 0x70, 0x00, 0x07, 0x70}));
  EXPECT_EQ(s.spec(), "W+/N,N/W,N,W,/W");
}

TEST(ColourSetting, DefaultsAndEmptyTexts) {
  const Attrs defaults{0x07, 0x70, 0x00, 0x00, 0x70};
  EXPECT_EQ(attrs_of(ColourSetting()), defaults);
  EXPECT_EQ(ColourSetting().spec(), "W/N,N/W,N,N,N/W");
  for (const char* text : {"", "   ", ",,,,", " , ,"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(attrs_of(distinctive().parse(text)), defaults);
  }
}

struct TableEntry {
  const char* spec;
  Attribute standard;
};

// The built-in colour table, with the standard attribute each entry shows.
constexpr TableEntry kColourTable[] = {
    {"W+/R,n/w,n/w,,n/w", 0x4F},  {"W+*/R,n/w,n/w,,n/w", 0xCF}, {"W+*/B,n/w,n/w,,n/w", 0x9F},
    {"N/R,n/w,n/w,,n/w", 0x40},   {"W+/B,n/w,n/w,,n/w", 0x1F},  {"RG+/n,n/w,n/w,,n/w", 0x0E},
    {"BG+/n,n/w,n/w,,n/w", 0x0B}, {"R+/n,n/W,n/w,,n/w", 0x0C},  {"B+/n,n/w,n/w,,n/w", 0x09},
    {"W+/n,n/w,n/w,,n/w", 0x0F},  {"R+*/n,n/w,n/w,,n/w", 0x8C}, {"W+*/n,n/w,n/w,,n/w", 0x8F},
    {"BR+*/n,n/w,n/w,,n/w", 0x8D}, {"G+*/n,n/w,n/w,,n/w", 0x8A}, {"RG+*/n,n/w,n/w,,n/w", 0x8E},
    {"BG+*/n,n/w,n/w,,n/w", 0x8B}, {"G+/n,n/w,n/w,,n/w", 0x0A},  {"BR+/n,n/w,n/w,,n/w", 0x0D},
};

constexpr TableEntry kMonochromeTable[] = {
    {"N/W,N/W,,,", 0x70}, {"N*/W,N/W,,,", 0xF0}, {"W/N,N/W,,,", 0x07}, {"W*/N,N/W,,,", 0x87}};

TEST(ColourSetting, ColourTableEntries) {
  for (const auto& e : kColourTable) {
    SCOPED_TRACE(e.spec);
    const ColourSetting s = distinctive().parse(e.spec);
    EXPECT_EQ(attrs_of(s), (Attrs{e.standard, 0x70, 0x00, 0x07, 0x70}));
    // Given back and set again, on top of something else, it restores the
    // same colours.
    EXPECT_EQ(distinctive().parse(s.spec()), s) << s.spec();
  }
}

TEST(ColourSetting, MonochromeTableEntriesLeaveBorderAndBackground) {
  for (const auto& e : kMonochromeTable) {
    SCOPED_TRACE(e.spec);
    const ColourSetting s = distinctive().parse(e.spec, true);
    EXPECT_EQ(attrs_of(s), (Attrs{e.standard, 0x70, 0x01, 0x02, 0x70}));
    EXPECT_EQ(distinctive().parse(s.spec(), true), s) << s.spec();
  }
}

TEST(ColourSetting, PairWithoutEnhancedSlotLeavesEnhancedAndUnselected) {
  const ColourSetting s = distinctive().parse("GR+/B");
  EXPECT_EQ(attrs_of(s), (Attrs{0x1E, 0x24, 0x01, 0x02, 0x26}));
}

TEST(ColourSetting, SpellingsOfTheSameColour) {
  const ColourSetting a = ColourSetting().parse("w+/n");
  EXPECT_EQ(a.standard(), 0x0F);
  EXPECT_EQ(ColourSetting().parse("W+/N"), a);
  EXPECT_EQ(ColourSetting().parse("+W/N"), a);
  EXPECT_EQ(ColourSetting().parse(" w + / n "), a);
  EXPECT_EQ(ColourSetting().parse("BGR+/N").standard(), 0x0F);
  EXPECT_EQ(ColourSetting().parse("RB/N").standard(), ColourSetting().parse("BR/N").standard());
}

TEST(ColourSetting, SlotEndings) {
  struct Case {
    const char* spec;
    Attrs expected;  // applied on top of distinctive()
  } cases[] = {
      // A slash in the border slot ends it; what follows is the background.
      {",,n/w", {0x07, 0x24, 0x00, 0x07, 0x26}},
      // A second slash ends a pair slot: R is the enhanced foreground.
      {"W/B/R", {0x17, 0x04, 0x01, 0x02, 0x04}},
      // The unselected pair starts as a copy of the enhanced pair ...
      {",R/G", {0x07, 0x24, 0x01, 0x02, 0x24}},
      {",R/G,,", {0x07, 0x24, 0x01, 0x02, 0x24}},
      // ... whose foreground text replaces, even when empty ...
      {",R/G,,,B", {0x07, 0x24, 0x01, 0x02, 0x21}},
      {",R/G,,,,", {0x07, 0x24, 0x01, 0x02, 0x20}},
      // ... and whose background is read after a slash; the rest is ignored.
      {",R/G,,,B/W,R/R", {0x07, 0x24, 0x01, 0x02, 0x71}},
      // One part set replaces the pair; the unset part is black.
      {"/B", {0x10, 0x24, 0x01, 0x02, 0x26}},
      {"R", {0x04, 0x24, 0x01, 0x02, 0x26}},
      // Any other character sets a part without colour bits.
      {"Z/B", {0x10, 0x24, 0x01, 0x02, 0x26}},
      {",,Q", {0x07, 0x24, 0x00, 0x02, 0x26}},
      {",,B+", {0x07, 0x24, 0x09, 0x02, 0x26}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(attrs_of(distinctive().parse(c.spec)), c.expected);
  }
}

TEST(ColourSetting, MarksAndNumbers) {
  struct Case {
    const char* spec;
    bool monochrome;
    Attribute standard;
  } cases[] = {
      {"U/N", false, 0x00},  // underline means nothing on a colour display
      {"U/N", true, 0x01},   // on a monochrome one it is the blue bit
      {"WU/N", true, 0x07},
      {"I", false, 0x70},    // inverse: a background without colour bits turns white
      {"W/NI", false, 0x77},
      {"RI/B", false, 0x14},
      {"W+X/B", false, 0x00},  // blank: black on black, in either part
      {"W+*/BX", false, 0x00},
      {"W/B*", false, 0x97},   // blink and intensity count from either part
      {"W/B+", false, 0x1F},
      {"14/1", false, 0x1E},   // numbers name the colour index
      {"30/2", false, 0x2E},   // only the low four bits count
      {"7/9", false, 0x97},    // a background's fourth bit is the blink bit
      {"1+/0", false, 0x09},
      {"99999999999999999999/0", false, 0x0F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec) + (c.monochrome ? " mono" : " colour"));
    const ColourSetting s = ColourSetting().parse(c.spec, c.monochrome);
    EXPECT_EQ(s.standard(), c.standard);
    EXPECT_EQ(ColourSetting().parse(s.spec(), c.monochrome).standard(), c.standard) << s.spec();
  }
}

TEST(ColourSetting, GiveBackOrdersLettersAndMarks) {
  EXPECT_EQ(ColourSetting().parse("+*xnuigbr/rg+").spec(), "WIUNX*+/GR+,N/W,N,N,N/W");
  EXPECT_EQ(ColourSetting().parse("RB/G").spec(), "BR/G,N/W,N,N,N/W");
  EXPECT_EQ(ColourSetting().parse("14*/1").spec(), "14*/1,N/W,N,N,N/W");
}

}  // namespace
}  // namespace varn
