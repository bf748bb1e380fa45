#include "platform/db/key_bytes_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace varn::db {
namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// memcmp's order for every key length up to past four words, with the one
// difference at each position, either way round, and bytes on either side
// of 0x80 (unsigned bytes: 0x80 sorts after 0x7F).
TEST(KeyBytesOrder, OrdersAsMemcmpDoes) {
  for (size_t n = 0; n <= 35; ++n) {
    const std::string base(n, 'M');
    EXPECT_EQ(compare_key_bytes(base.data(), base.data(), n), 0) << n;
    for (size_t at = 0; at < n; ++at) {
      for (const auto& [low, high] : {std::pair{'A', 'B'}, {'\x7F', '\x80'}, {' ', '\xFF'}}) {
        std::string a = base, b = base;
        a[at] = low;
        b[at] = high;
        // A later difference the other way must not count.
        if (at + 1 < n) a[n - 1] = '\xFF', b[n - 1] = '\x01';
        SCOPED_TRACE("length " + std::to_string(n) + ", difference at " + std::to_string(at));
        EXPECT_EQ(sign(compare_key_bytes(a.data(), b.data(), n)), sign(std::memcmp(a.data(), b.data(), n)));
        EXPECT_EQ(sign(compare_key_bytes(b.data(), a.data(), n)), sign(std::memcmp(b.data(), a.data(), n)));
        EXPECT_LT(compare_key_bytes(a.data(), b.data(), n), 0);
      }
    }
  }
}

}  // namespace
}  // namespace varn::db
