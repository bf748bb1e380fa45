/*
 * Checks the translation between keyboard words, with the scan code in the high byte and the
 * character in the low byte, and the single int codes the program works with. A table fixes
 * code_of for known words, and a sweep requires code_of to undo word_of wherever word_of gives a
 * word. The reverse does not hold, because several words share one code. The remaining cases cover
 * codes without a word and the helpers for Alt letters and function keys.
 */
#include "platform/keyboard/key_codes.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace varn::key {
namespace {

struct WordCase {
  const char* key;
  KeyWord word;
  int code;
};

// Words as the keyboard (and the mouse adapter) put them into the ring.
constexpr WordCase kWords[] = {
    {"Enter", 0x1C0D, 13},        {"Escape", 0x011B, 27},     {"Backspace", 0x0E08, 8},
    {"Tab", 0x0F09, 9},           {"Ctrl Enter", 0x1C0A, 10}, {"a", 0x1E61, 'a'},
    {"A scan 0", 0x0041, 'A'},    {"CP437 alpha", 0x00E0, 224},
    {"F1", 0x3B00, 28},           {"F2", 0x3C00, -1},         {"F5", 0x3F00, -4},
    {"F10", 0x4400, -9},          {"F11", 0x8500, -40},       {"F12", 0x8600, -41},
    {"Shift F1", 0x5400, -10},    {"Shift F10", 0x5D00, -19}, {"Ctrl F1", 0x5E00, -20},
    {"Ctrl F10", 0x6700, -29},    {"Alt F1", 0x6800, -30},    {"Alt F10", 0x7100, -39},
    {"Up", 0x4800, 5},            {"Down", 0x5000, 24},       {"Left", 0x4B00, 19},
    {"Right", 0x4D00, 4},         {"Home", 0x4700, 1},        {"End", 0x4F00, 6},
    {"PgUp", 0x4900, 18},         {"PgDn", 0x5100, 3},        {"Ins", 0x5200, 22},
    {"Del", 0x5300, 7},           {"Ctrl Left", 0x7300, 26},  {"Ctrl Right", 0x7400, 2},
    {"Ctrl Home", 0x7700, 29},    {"Ctrl End", 0x7500, 23},   {"Ctrl PgUp", 0x8400, 31},
    {"Ctrl PgDn", 0x7600, 30},    {"Shift Tab", 0x0F00, 271}, {"Alt A", 0x1E00, 286},
    {"Alt Z", 0x2C00, 300},       {"grey Up", 0x48E0, 5},     {"Ctrl A", 0x1E01, 1},
    {"Ctrl W", 0x1117, 23},       {"no key", 0x0000, 0},
};

TEST(KeyCodes, WordsGiveTheProgramsCodes) {
  for (const WordCase& c : kWords) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(code_of(c.word), c.code);
  }
}

TEST(KeyCodes, SharedCodesTurnIntoTheNavigationKeysWord) {
  // Home and Ctrl A are both 1; the word is the one the keyboard gives Home.
  EXPECT_EQ(word_of(kHome), 0x4700);
  EXPECT_EQ(word_of(kCtrlEnd), 0x7500);
  EXPECT_EQ(word_of(kRight), 0x4D00);
  EXPECT_EQ(word_of(kEnter), 0x1C0D);
  EXPECT_EQ(word_of(kEscape), 0x011B);
  // No navigation key claims this code, so the word is the bare character with a zero scan byte,
  // as for 'x' (0x78) below.
  EXPECT_EQ(word_of(kCtrlN), 0x000E);
  EXPECT_EQ(word_of('x'), 0x0078);
}

TEST(KeyCodes, EveryCodeWithAWordComesBackFromIt) {
  int with_word = 0;
  for (int code = -100; code <= 600; ++code) {
    const KeyWord word = word_of(code);
    if (word == 0) continue;
    // Counts the codes that were really compared: were word_of to return 0 for everything, the
    // loop alone would still pass.
    ++with_word;
    EXPECT_EQ(code_of(word), code) << "code " << code << " word " << std::hex << word;
  }
  // At least every character and the 41 function keys took part.
  EXPECT_GT(with_word, 255 + 41);
}

TEST(KeyCodes, CodesWithoutAKeyHaveNoWord) {
  // 0 is both the code for no key and the answer for no word; -42 is one past F12's -41.
  for (int code : {0, -42, 315 /* 256 + F1's scan: F1 is 28 */, 256, 512, 100000}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(word_of(code), 0);
  }
}

TEST(KeyCodes, AltLetters) {
  EXPECT_EQ(alt_letter('A'), 286);
  EXPECT_EQ(alt_letter('a'), 286);
  EXPECT_EQ(alt_letter('Q'), 256 + 0x10);
  EXPECT_EQ(alt_letter('M'), 256 + 0x32);
  EXPECT_EQ(alt_letter('1'), 0);
  EXPECT_EQ(code_of(word_of(alt_letter('x'))), alt_letter('x'));
}

TEST(KeyCodes, FunctionKeyHelper) {
  EXPECT_EQ(f(1), kF1);
  EXPECT_EQ(f(5), kF5);
  EXPECT_EQ(f(10), kF10);
  // F11 does not continue from F10's -9, since -10 to -39 belong to the Shift, Ctrl and Alt
  // function keys.
  EXPECT_EQ(f(11), -40);
  EXPECT_EQ(f(12), -41);
}

}  // namespace
}  // namespace varn::key
