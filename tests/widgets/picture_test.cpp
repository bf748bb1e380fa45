#include "widgets/picture.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(PictureTest, WindowAndCapitals) {
  struct Case {
    const char* picture;
    int window;             // columns shown of a 60-column value
    const char* typed_abc;  // "abc" typed at positions 0, 1, 2
  };
  const Case cases[] = {
      {"@S32", 32, "abc"},
      {"@s5", 5, "abc"},
      {"@S", 60, "abc"},              // no width: no window
      {"@S99999999999999", 60, "abc"},  // wider than any row: no window, no overflow
      {"@S70", 60, "abc"},
      {"@!S20", 20, "ABC"},
      {"@S20 !X!", 20, "AbC"},
      {"@R !", 60, "Abc"},  // a function letter not handled here is passed over
      {"!!", 60, "ABc"},
      {"", 60, "abc"},
      {"@", 60, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    const Picture p = Picture::parse(c.picture);
    EXPECT_EQ(p.window(60), c.window);
    std::string typed;
    for (int i = 0; i < 3; ++i) typed += p.typed(i, "abc"[i]);
    EXPECT_EQ(typed, c.typed_abc);
  }
  // Only letters change.
  EXPECT_EQ(Picture::parse("@!").typed(0, '1'), '1');
  EXPECT_EQ(Picture::parse("@!").typed(0, '\x84'), '\x84');
}

}  // namespace
}  // namespace varn
