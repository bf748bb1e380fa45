#include "platform/keyboard/key_codes.h"

#include <array>

#include "platform/values/ascii_text.h"

namespace varn::key {
namespace {

struct KeyEntry {
  int code;
  KeyWord word;
};

// Keys whose word is not simply their character with scan code 0. Where two
// keys share a code (Home and Ctrl A are both 1), the key listed here is the
// one whose word a code turns into: the navigation key, as the keyboard and
// the mouse adapter produce it.
constexpr KeyEntry kKeys[] = {
    // Keys with a character and a scan code.
    {kEnter, 0x1C0D}, {kEscape, 0x011B}, {kBackspace, 0x0E08}, {kTab, 0x0F09},
    {kCtrlEnter, 0x1C0A},
    // Extended keys: character 0, the scan code tells the key.
    {kF1, 0x3B00}, {-1, 0x3C00}, {-2, 0x3D00}, {-3, 0x3E00}, {-4, 0x3F00},
    {-5, 0x4000}, {-6, 0x4100}, {-7, 0x4200}, {-8, 0x4300}, {-9, 0x4400},
    {kHome, 0x4700}, {kUp, 0x4800}, {kPgUp, 0x4900}, {kLeft, 0x4B00},
    {kRight, 0x4D00}, {kEnd, 0x4F00}, {kDown, 0x5000}, {kPgDn, 0x5100},
    {kIns, 0x5200}, {kDel, 0x5300},
    {-10, 0x5400}, {-11, 0x5500}, {-12, 0x5600}, {-13, 0x5700}, {-14, 0x5800},
    {-15, 0x5900}, {-16, 0x5A00}, {-17, 0x5B00}, {-18, 0x5C00}, {-19, 0x5D00},
    {-20, 0x5E00}, {-21, 0x5F00}, {-22, 0x6000}, {-23, 0x6100}, {-24, 0x6200},
    {-25, 0x6300}, {-26, 0x6400}, {-27, 0x6500}, {-28, 0x6600}, {-29, 0x6700},
    {-30, 0x6800}, {-31, 0x6900}, {-32, 0x6A00}, {-33, 0x6B00}, {-34, 0x6C00},
    {-35, 0x6D00}, {-36, 0x6E00}, {-37, 0x6F00}, {-38, 0x7000}, {-39, 0x7100},
    {kCtrlLeft, 0x7300}, {kCtrlRight, 0x7400}, {kCtrlEnd, 0x7500},
    {kCtrlPgDn, 0x7600}, {kCtrlHome, 0x7700}, {kCtrlPgUp, 0x8400},
    {-40, 0x8500}, {-41, 0x8600},
    {kShiftTab, 0x0F00},
};

// Extended keys not listed above are 256 + their scan code (Alt letters ...).
constexpr int kExtendedBase = 256;
constexpr int kLowestCode = -41;
constexpr int kHighestCode = kExtendedBase + 255;

// The code of each scan code with character 0; 0 where the scan code is not
// in kKeys (those take kExtendedBase + scan).
constexpr std::array<int, 256> make_scan_codes() {
  std::array<int, 256> codes{};
  for (const KeyEntry& k : kKeys)
    if ((k.word & 0xFF) == 0) codes[k.word >> 8] = k.code;
  return codes;
}
constexpr std::array<int, 256> kScanCodes = make_scan_codes();

// The word of each code from kLowestCode to kHighestCode.
constexpr std::array<KeyWord, kHighestCode - kLowestCode + 1> make_words() {
  std::array<KeyWord, kHighestCode - kLowestCode + 1> words{};
  for (int c = 1; c <= 255; ++c) words[c - kLowestCode] = static_cast<KeyWord>(c);
  for (int scan = 1; scan <= 255; ++scan)
    if (kScanCodes[scan] == 0)
      words[kExtendedBase + scan - kLowestCode] = static_cast<KeyWord>(scan << 8);
  for (const KeyEntry& k : kKeys) words[k.code - kLowestCode] = k.word;
  return words;
}
constexpr auto kWords = make_words();

// Alt letters by scan code, the rows of the keyboard: QWERTYUIOP, ASDFGHJKL, ZXCVBNM.
constexpr std::array<uint8_t, 26> kLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

}  // namespace

int alt_letter(char letter) {
  const char upper = ascii_upper(letter);
  if (upper < 'A' || upper > 'Z') return 0;
  return kExtendedBase + kLetterScans[upper - 'A'];
}

KeyWord word_of(int code) {
  if (code < kLowestCode || code > kHighestCode) return 0;
  return kWords[code - kLowestCode];
}

int code_of(KeyWord word) {
  const int character = word & 0xFF;
  const int scan = word >> 8;
  // The enhanced keyboard marks its grey cursor keys with character E0h; with
  // a scan code they are the same keys as their character-0 twins. E0h with
  // scan 0 is the typed character (alpha).
  if (character != 0 && !(character == 0xE0 && scan != 0)) return character;
  if (scan == 0) return 0;
  return kScanCodes[scan] != 0 ? kScanCodes[scan] : kExtendedBase + scan;
}

}  // namespace varn::key
