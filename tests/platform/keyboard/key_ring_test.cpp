/*
 * Checks that the key ring holds 15 keys in its 16 entries, refuses a further one without
 * disturbing the rest, and hands keys back in order of arrival.
 */
#include "platform/keyboard/key_ring.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(KeyRing, HoldsFifteenKeysAndDropsTheSixteenth) {
  KeyRing ring;
  for (int i = 1; i <= 15; ++i) EXPECT_TRUE(ring.insert(static_cast<key::KeyWord>(i)));
  EXPECT_EQ(ring.size(), 15);
  EXPECT_FALSE(ring.insert(0x1C0D));
  EXPECT_EQ(ring.size(), 15);
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(ring.take(), i);
  EXPECT_EQ(ring.take(), std::nullopt);
}

TEST(KeyRing, KeepsOrderAcrossTheWrap) {
  KeyRing ring;
  int next_in = 0, next_out = 0;
  // Head and tail travel round the 16 entries several times.
  for (int round = 0; round < 40; ++round) {
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ring.insert(static_cast<key::KeyWord>(++next_in)));
    ASSERT_EQ(ring.peek(), next_out + 1);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(ring.take(), ++next_out);
    // Each round adds one key net, so the size reaches 11 before the drain; at most 13 are held,
    // which keeps every insert below the limit of 15.
    if (ring.size() > 10) {
      while (!ring.empty()) ASSERT_EQ(ring.take(), ++next_out);
    }
  }
  ring.clear();
  EXPECT_TRUE(ring.empty());
  EXPECT_EQ(ring.peek(), std::nullopt);
}

}  // namespace
}  // namespace varn
