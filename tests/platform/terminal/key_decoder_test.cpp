#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard/key_codes.h"

namespace varn {
namespace {

using namespace std::chrono_literals;

// The keys of a byte string, the input then left quiet for the escape delay.
// A mouse report shows as -1000.
std::vector<int> keys_of(std::string_view bytes) {
  KeyDecoder d;
  for (char c : bytes) d.feed(static_cast<uint8_t>(c));
  d.timeout(d.escape_delay());
  std::vector<int> keys;
  while (auto e = d.next()) {
    keys.push_back(std::holds_alternative<KeyInput>(*e) ? std::get<KeyInput>(*e).code : -1000);
  }
  return keys;
}

std::string printable(std::string_view bytes) {
  std::string s;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b == 0x1B) {
      s += "\\e";
    } else if (b < 0x20 || b >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      s += buf;
    } else {
      s += c;
    }
  }
  return s;
}

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

void check(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.bytes));
    EXPECT_EQ(keys_of(c.bytes), c.keys);
  }
}

const int kAltA = key::alt_letter('A');
const int kAltO = key::alt_letter('O');
const int kAltX = key::alt_letter('X');

TEST(KeyDecoder, TypedBytesAndControls) {
  check({
      {"abc Z~", {'a', 'b', 'c', ' ', 'Z', '~'}},
      {"\r", {key::kEnter}},
      {"\n", {key::kCtrlEnter}},
      {"\t", {key::kTab}},
      {"\x7F", {key::kBackspace}},  // most terminals
      {"\x08", {key::kBackspace}},  // some terminals, and Ctrl H
      {"\x03\x13\x11\x1A\x16\x04", {3, 19, 17, 26, 22, 4}},  // Ctrl C S Q Z V D, raw
      {"\x0E\x15\x17\x19", {key::kCtrlN, key::kCtrlU, key::kCtrlW, key::kCtrlY}},
      {std::string("\0x", 2), {'x'}},  // Ctrl Space has no key code
  });
}

TEST(KeyDecoder, Utf8TextBecomesCodePage437) {
  check({
      {"\xC3\xA9", {0x82}},            // é
      {"\xE2\x96\x91", {0xB0}},        // ░
      {"\xCE\xB2", {0xE1}},            // β, typed for ß
      {"\xE2\x82\xACx", {'x'}},        // € has no glyph: dropped
      {"\xF0\x9F\x98\x80y", {'y'}},    // nor an emoji
      {"\xC3x", {'x'}},                // a broken character is dropped
      {"\xA9\xFFz", {'z'}},            // stray bytes too
      {"\xC0\xAF", {}},                // overlong "/"
      {"\xED\xA0\x80", {}},            // a surrogate
      {"\xC3", {}},                    // cut off by the timeout
  });
}

TEST(KeyDecoder, LoneEscapeIsDecidedByTheTimeout) {
  KeyDecoder d;
  d.feed(0x1B);
  EXPECT_TRUE(d.pending());
  d.timeout(49ms);
  EXPECT_EQ(d.next(), std::nullopt);
  d.timeout(50ms);
  EXPECT_EQ(d.next(), InputEvent(KeyInput{key::kEscape}));
  EXPECT_FALSE(d.pending());
  // With a longer delay ($ESCDELAY), 50 ms is not enough.
  KeyDecoder slow(300ms);
  slow.feed(0x1B);
  slow.timeout(50ms);
  EXPECT_EQ(slow.next(), std::nullopt);
  slow.feed('[');
  slow.feed('A');
  EXPECT_EQ(slow.next(), InputEvent(KeyInput{key::kUp}));
}

TEST(KeyDecoder, EscapeFollowedByOtherInput) {
  check({
      {"\x1B", {key::kEscape}},
      {"\x1B\x1B", {key::kEscape, key::kEscape}},
      {"\x1B\x1B[A", {key::kEscape, key::kUp}},  // GNU screen: Esc and Up in one read
      {"\x1B" "a", {kAltA}},
      {"\x1B" "A", {kAltA}},
      {"\x1Bx", {kAltX}},
      {"\x1BO", {kAltO}},                 // "ESC O" left alone is Alt O
      {"\x1B" "1", {key::kEscape, '1'}},  // no Alt form: Escape, then the key
      {"\x1B\r", {key::kEscape, key::kEnter}},
      {"\x1B\xC3\xA9", {key::kEscape, 0x82}},
      {"\x1B\t", {key::kShiftTab}},       // Linux console Shift Tab
  });
}

TEST(KeyDecoder, CursorAndEditingKeys) {
  check({
      // xterm normal and application cursor modes, tmux, screen, Linux console
      {"\x1B[A\x1B[B\x1B[C\x1B[D", {key::kUp, key::kDown, key::kRight, key::kLeft}},
      {"\x1BOA\x1BOB\x1BOC\x1BOD", {key::kUp, key::kDown, key::kRight, key::kLeft}},
      {"\x1B[H\x1B[F\x1BOH\x1BOF", {key::kHome, key::kEnd, key::kHome, key::kEnd}},
      {"\x1B[1~\x1B[4~", {key::kHome, key::kEnd}},  // tmux, screen, Linux console
      {"\x1B[7~\x1B[8~", {key::kHome, key::kEnd}},  // rxvt
      {"\x1B[5~\x1B[6~", {key::kPgUp, key::kPgDn}},
      {"\x1B[2~\x1B[3~", {key::kIns, key::kDel}},
      {"\x1B[Z", {key::kShiftTab}},
      {"\x1BOM", {key::kEnter}},  // keypad Enter
      {"\x1BOp\x1BOy\x1BOk", {'0', '9', '+'}},  // keypad in application mode
  });
}

TEST(KeyDecoder, ModifiedKeys) {
  check({
      {"\x1B[1;5D\x1B[1;5C", {key::kCtrlLeft, key::kCtrlRight}},
      {"\x1B[1;5H\x1B[1;5F", {key::kCtrlHome, key::kCtrlEnd}},
      {"\x1B[5;5~\x1B[6;5~", {key::kCtrlPgUp, key::kCtrlPgDn}},
      {"\x1B[1;2D\x1B[1;3D\x1B[1;5A", {key::kLeft, key::kLeft, key::kUp}},  // no codes of their own
      {"\x1B[1;7D", {key::kCtrlLeft}},  // Ctrl Alt
      {"\x1BOd\x1BOc", {key::kCtrlLeft, key::kCtrlRight}},  // rxvt Ctrl arrows
      {"\x1B[d\x1B[a", {key::kLeft, key::kUp}},             // rxvt Shift arrows
      {"\x1B[5^\x1B[7^", {key::kCtrlPgUp, key::kCtrlHome}},  // rxvt Ctrl
      {"\x1B[3;5~", {key::kDel}},
  });
}

TEST(KeyDecoder, FunctionKeys) {
  check({
      {"\x1BOP\x1BOQ\x1BOR\x1BOS", {key::kF1, -1, -2, -3}},      // xterm, tmux, screen
      {"\x1B[[A\x1B[[B\x1B[[C\x1B[[D\x1B[[E", {key::kF1, -1, -2, -3, -4}},  // Linux console
      {"\x1B[11~\x1B[12~\x1B[13~\x1B[14~", {key::kF1, -1, -2, -3}},  // rxvt
      {"\x1B[15~\x1B[17~\x1B[18~\x1B[19~\x1B[20~\x1B[21~", {-4, -5, -6, -7, -8, -9}},
      {"\x1B[23~\x1B[24~", {-40, -41}},
      // Shift: xterm CSI 1;2 P, old konsole SS3 2 P, the ~ forms with ;2
      {"\x1B[1;2P\x1BO2Q\x1B[15;2~\x1B[21;2~", {-10, -11, -14, -19}},
      // Ctrl and Alt
      {"\x1B[1;5P\x1B[15;5~\x1B[21;5~", {-20, -24, -29}},
      {"\x1B[1;3P\x1B[15;3~\x1B[21;3~", {-30, -34, -39}},
      // Linux console and rxvt Shift F3-F10
      {"\x1B[25~\x1B[26~\x1B[28~\x1B[29~\x1B[31~\x1B[32~\x1B[33~\x1B[34~",
       {-12, -13, -14, -15, -16, -17, -18, -19}},
      {"\x1B[11^\x1B[21$", {-20, -19}},  // rxvt Ctrl F1, Shift F10
      {"\x1B[23;5~", {-40}},             // F11 has no modified codes
  });
}

TEST(KeyDecoder, UnknownAndBrokenSequencesAreSwallowedWhole) {
  check({
      {"\x1B[99~x", {'x'}},
      {"\x1B[?1;2cx", {'x'}},     // an answer to a query
      {"\x1B[Ix\x1B[Oy", {'x', 'y'}},  // focus in and out
      {"\x1B[1;5Xx", {'x'}},
      {"\x1B[E\x1B[G", {}},        // keypad 5
      {"\x1B[1;5", {}},           // cut off by the timeout
      {"\x1B[", {}},
      {"\x1B[[", {}},
      {"\x1B[[Zq", {'q'}},
      {"\x1BO5", {}},
      {"\x1BOzq", {'q'}},
      {"\x1B[12\x1B[A", {key::kUp}},  // an ESC cuts the first sequence off
      {"\x1B[12\rz", {key::kEnter, 'z'}},
      {"\x1B[" + std::string(1000, '1') + "~x", {'x'}},
      {"\x1B[" + std::string(1000, ';') + "Ax", {'x'}},
      {"\x1B[18446744073709551617~x", {'x'}},
  });
}

TEST(KeyDecoder, PastedTextIsCharactersNeverKeysOrSequences) {
  constexpr int kLineEnd = key::kPastedLineEnd;
  check({
      {"\x1B[200~hi\x1B[201~x", {'h', 'i', 'x'}},
      // Line ends, whatever their form, are one pasted line end each.
      {"\x1B[200~a\r\nb\nc\rd\r\r\x1B[201~",
       {'a', kLineEnd, 'b', kLineEnd, 'c', kLineEnd, 'd', kLineEnd, kLineEnd}},
      // Sequences and control bytes inside are no keys: ESC is dropped, the
      // rest of a sequence is text; Tab is a blank.
      {"\x1B[200~\x1B[A\x03\x7F\tz\x1B[201\x1B[201~", {'[', 'A', ' ', 'z', '[', '2', '0', '1'}},
      // UTF-8 characters become their code page 437 bytes, split or not.
      {"\x1B[200~\xC3\xA9\xE2\x95\x90\xE2\x82\xAC!\x1B[201~", {0x82, 0xCD, '!'}},
      // After the end mark, bytes are keys again.
      {"\x1B[200~\r\x1B[201~\r\x1B[A", {kLineEnd, key::kEnter, key::kUp}},
      {"\x1B[201~q", {'q'}},  // a stray end mark
  });
}

TEST(KeyDecoder, APasteWithoutEndMarkEndsWhenTheInputGoesQuiet) {
  KeyDecoder d;
  for (char c : std::string_view("\x1B[200~ab\x1B")) d.feed(static_cast<uint8_t>(c));
  d.timeout(d.escape_delay());
  EXPECT_TRUE(d.pending());
  EXPECT_EQ(d.quiet_limit(), KeyDecoder::kPasteQuiet);
  d.timeout(KeyDecoder::kPasteQuiet);
  EXPECT_FALSE(d.pending());
  std::vector<int> keys;
  while (auto e = d.next()) keys.push_back(std::get<KeyInput>(*e).code);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'b', key::kEscape}));
  d.feed('\r');
  EXPECT_EQ(d.next(), InputEvent(KeyInput{key::kEnter}));
}

TEST(KeyDecoder, MouseReportsComeOutAsReports) {
  KeyDecoder d;
  for (char c : std::string_view("\x1B[<0;11;5Mk\x1B[M#!!\x1B[<64;1;1M")) d.feed(c);
  auto e = d.next();
  ASSERT_TRUE(e);
  EXPECT_EQ(*e, InputEvent(MouseReport{MouseReport::Kind::left_press, 10, 4}));
  EXPECT_EQ(d.next(), InputEvent(KeyInput{'k'}));
  EXPECT_EQ(d.next(), InputEvent(MouseReport{MouseReport::Kind::release, 0, 0}));
  EXPECT_EQ(d.next(), std::nullopt);  // the wheel is ignored
  EXPECT_FALSE(d.pending());
}

}  // namespace
}  // namespace varn
