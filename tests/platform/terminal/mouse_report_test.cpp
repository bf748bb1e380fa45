/*
 * Hands whole byte strings to parse_mouse_report and compares what comes back, a report or
 * nullopt, with a table. Both wire forms are covered: ESC [ < with decimal numbers, ended by M or
 * m, and ESC [ M with three raw bytes. Columns and rows arrive counted from 1 and are expected
 * counted from 0.
 */
#include "platform/terminal/mouse_report.h"

#include <gtest/gtest.h>

#include <string>

namespace varn {
namespace {

using Kind = MouseReport::Kind;

}  // namespace

// GoogleTest finds this printer by argument-dependent lookup, which does not look into an unnamed
// namespace; so that namespace is closed before it and opened again after.
void PrintTo(const MouseReport& m, std::ostream* os) {
  *os << "{kind " << static_cast<int>(m.kind) << ", col " << m.col << ", row " << m.row << "}";
}

namespace {

TEST(MouseReport, ReportsOfBothForms) {
  struct Case {
    std::string bytes;
    // The X10 bytes "+% are 34, 43 and 37; less 32 they are 2, 11 and 5: right button, column 10,
    // row 4. An oversized number is capped, not refused.
    std::optional<MouseReport> expected;
  } cases[] = {
      {"\x1B[<0;1;1M", MouseReport{Kind::left_press, 0, 0}},
      {"\x1B[<1;80;25M", MouseReport{Kind::middle_press, 79, 24}},
      {"\x1B[<2;3;4M", MouseReport{Kind::right_press, 2, 3}},
      {"\x1B[<0;3;4m", MouseReport{Kind::release, 2, 3}},
      {"\x1B[<2;3;4m", MouseReport{Kind::release, 2, 3}},
      {"\x1B[<35;20;7M", MouseReport{Kind::move, 19, 6}},  // any-motion, no button
      {"\x1B[<32;20;7M", MouseReport{Kind::move, 19, 6}},  // drag
      {"\x1B[<16;5;5M", MouseReport{Kind::left_press, 4, 4}},  // Ctrl click
      {"\x1B[<0;500;600M", MouseReport{Kind::left_press, 499, 599}},  // beyond 223
      {"\x1B[<64;5;5M", std::nullopt},  // wheel up
      {"\x1B[<65;5;5M", std::nullopt},  // wheel down
      {"\x1B[<128;5;5M", std::nullopt},  // extra button
      // X10: every byte offset by 32, coordinates from 1
      {"\x1B[M !!", MouseReport{Kind::left_press, 0, 0}},
      {"\x1B[M\"+%", MouseReport{Kind::right_press, 10, 4}},
      {"\x1B[M#+%", MouseReport{Kind::release, 10, 4}},
      {"\x1B[MC+%", MouseReport{Kind::move, 10, 4}},
      {"\x1B[M`+%", std::nullopt},  // wheel
      // Malformed
      {"\x1B[<0;1M", std::nullopt},
      {"\x1B[<0;1;1;1M", std::nullopt},
      {"\x1B[<;1;1M", std::nullopt},
      {"\x1B[<0;;1M", std::nullopt},
      {"\x1B[<0;1;1", std::nullopt},
      {"\x1B[<0;0;1M", std::nullopt},
      {"\x1B[<0;1;1X", std::nullopt},
      {"\x1B[<0;a;1M", std::nullopt},
      {"\x1B[<0;99999999999999999999;1M", MouseReport{Kind::left_press, (1 << 20) - 1, 0}},
      {"\x1B[M !", std::nullopt},
      {"\x1B[M\x1F!!", std::nullopt},
      {"\x1B[M  !", std::nullopt},
      {"\x1B[A", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    // Leaves the ESC out of the trace; substr(1) would throw on the empty string.
    SCOPED_TRACE(c.bytes.empty() ? "" : c.bytes.substr(1));
    EXPECT_EQ(parse_mouse_report(c.bytes), c.expected);
  }
}

}  // namespace
}  // namespace varn
