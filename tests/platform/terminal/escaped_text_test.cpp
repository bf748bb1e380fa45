/*
 * Runs a table of texts through escape_controls: control bytes and broken UTF-8 must come out as
 * visible hex, so that a message cannot steer the terminal that prints it.
 */
#include "platform/terminal/escaped_text.h"

#include <gtest/gtest.h>

namespace varn {
namespace {

TEST(EscapedText, ControlBytesAndBrokenUtf8ComeOutAsHex) {
  struct Case {
    std::string text, shown;
  };
  // A backslash in the text is not doubled, so the result is meant for reading and cannot be
  // reliably turned back.
  const Case cases[] = {
      {"unknown setting \"x\x1B]0;owned\x07\"", "unknown setting \"x\\x1B]0;owned\\x07\""},
      {"tab\there\r\n\x7F", "tab\\x09here\\x0D\\x0A\\x7F"},
      {"open error \\VARN.DAT (13)", "open error \\VARN.DAT (13)"},
      {"caf\xC3\xA9 \xE2\x95\x90", "caf\xC3\xA9 \xE2\x95\x90"},  // UTF-8 text stays
      {"\xC2\x9B" "2J", "\\xC2\\x9B2J"},                          // C1 CSI as UTF-8
      {"\x9B" "2J \x82", "\\x9B2J \\x82"},                        // bytes of no UTF-8
      {"cut \xE2\x95", "cut \\xE2\\x95"},
      {"\xC0\xAF \xED\xA0\x80", "\\xC0\\xAF \\xED\\xA0\\x80"},     // overlong, surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(escape_controls(c.text), c.shown);
}

}  // namespace
}  // namespace varn
