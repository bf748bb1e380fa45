#include "platform/screen/colour_setting.h"

#include <cctype>

#include "platform/values/ascii_text.h"

namespace varn {

namespace {

ColourPart letters_part(bool b, bool g, bool r, bool black) {
  ColourPart p;
  p.set = true;
  p.blue = b;
  p.green = g;
  p.red = r;
  p.black = black;
  return p;
}

const ColourPart kWhite = letters_part(true, true, true, false);
const ColourPart kBlack = letters_part(false, false, false, true);

// Reads colour specifications slot by slot. A part ends at one of the
// characters in `enders`; the caller decides what the ending character means.
class SpecReader {
 public:
  explicit SpecReader(std::string_view text) : text_(text) {}

  bool at_end() const { return pos_ >= text_.size(); }

  // Reads one part up to a comma or a slash (or the end). Returns the part
  // and stores the character that ended it (0 at the end of the text); the
  // ending character is consumed.
  ColourPart part(char& ended_by) {
    ColourPart p;
    bool first = true;
    ended_by = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_++];
      if (c == ',' || c == '/') {
        ended_by = c;
        break;
      }
      if (c == ' ') continue;
      p.set = true;
      if (first && std::isdigit(static_cast<unsigned char>(c))) {
        // A part that begins with a number names the colour index directly;
        // only its low four bits count, so the value is kept modulo 16 as it
        // is read and a long run of digits cannot overflow.
        int n = c - '0';
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
          n = (n * 10 + (text_[pos_++] - '0')) & 15;
        }
        p.number = n & 15;
        first = false;
        continue;
      }
      first = false;
      switch (ascii_upper(c)) {
        case 'B': p.blue = true; break;
        case 'G': p.green = true; break;
        case 'R': p.red = true; break;
        case 'W': p.blue = p.green = p.red = true; break;
        case 'N': p.black = true; break;
        case '+': p.bright = true; break;
        case '*': p.blink = true; break;
        case 'U': p.underline = true; break;
        case 'I': p.inverse = true; break;
        case 'X': p.blank = true; break;
        default: break;  // no colour bits, but the part counts as set
      }
    }
    return p;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool is_blank_text(std::string_view s) {
  for (char c : s) {
    if (c != ' ') return false;
  }
  return true;
}

int colour_bits(const ColourPart& p) {
  if (p.number >= 0) return p.number | (p.blue ? 1 : 0) | (p.green ? 2 : 0) | (p.red ? 4 : 0);
  return (p.blue ? 1 : 0) | (p.green ? 2 : 0) | (p.red ? 4 : 0);
}

std::string part_text(const ColourPart& p) {
  std::string s;
  if (p.number >= 0) s += std::to_string(p.number);
  if (p.blue && p.green && p.red) {
    s += 'W';
  } else {
    if (p.blue) s += 'B';
    if (p.green) s += 'G';
    if (p.red) s += 'R';
  }
  if (p.inverse) s += 'I';
  if (p.underline) s += 'U';
  if (p.black) s += 'N';
  if (p.blank) s += 'X';
  if (p.blink) s += '*';
  if (p.bright) s += '+';
  return s;
}

std::string pair_text(const ColourPair& pair) {
  std::string s = part_text(pair.fore);
  if (pair.back.set) s += "/" + part_text(pair.back);
  return s;
}

bool pair_set(const ColourPair& p) { return p.fore.set || p.back.set; }

}  // namespace

Attribute pair_attribute(const ColourPair& pair, bool monochrome) {
  const ColourPart& f = pair.fore;
  const ColourPart& b = pair.back;
  int fore = colour_bits(f);
  int back = colour_bits(b);
  if (f.bright || b.bright) fore |= 8;
  // A numeric background names all four bits of the background index; the
  // fourth is the attribute's blink bit.
  int attr = (fore & 15) | ((back & 15) << 4);
  if (f.blink || b.blink) attr |= 0x80;
  if (monochrome && (f.underline || b.underline)) attr |= 0x01;
  if ((f.inverse || b.inverse) && (attr & 0x70) == 0) attr |= 0x70;
  if (f.blank || b.blank) attr = 0x00;
  return static_cast<Attribute>(attr);
}

ColourSetting::ColourSetting()
    : standard_{kWhite, kBlack},
      enhanced_{kBlack, kWhite},
      unselected_{kBlack, kWhite},
      border_(kBlack),
      background_(kBlack) {
  compute(false);
}

ColourSetting ColourSetting::parse(std::string_view spec, bool monochrome) const {
  if (is_blank_text(spec)) {
    ColourSetting defaults;
    defaults.compute(monochrome);
    return defaults;
  }
  SpecReader in(spec);
  char end = 0;

  ColourPair standard, enhanced;
  standard.fore = in.part(end);
  if (end == '/') standard.back = in.part(end);
  enhanced.fore = in.part(end);
  if (end == '/') enhanced.back = in.part(end);
  // Border and background are one part each; a slash ends them as a comma
  // does, so "n/w" in the border slot is border n and background w.
  const ColourPart border = in.part(end);
  const ColourPart background = in.part(end);
  // The unselected pair begins as a copy of the enhanced pair just read; a
  // foreground given here replaces the copy's even when it is empty.
  ColourPair unselected = enhanced;
  if (!in.at_end()) {
    unselected.fore = in.part(end);
    if (end == '/') unselected.back = in.part(end);
  }

  if (!pair_set(standard) && !pair_set(enhanced) && !border.set && !background.set &&
      !pair_set(unselected)) {
    ColourSetting defaults;
    defaults.compute(monochrome);
    return defaults;
  }
  ColourSetting out = *this;
  if (pair_set(standard)) out.standard_ = standard;
  if (pair_set(enhanced)) out.enhanced_ = enhanced;
  if (border.set) out.border_ = border;
  if (background.set) out.background_ = background;
  if (pair_set(unselected)) out.unselected_ = unselected;
  out.compute(monochrome);
  return out;
}

std::string ColourSetting::spec() const {
  return pair_text(standard_) + "," + pair_text(enhanced_) + "," + part_text(border_) + "," +
         part_text(background_) + "," + pair_text(unselected_);
}

Attribute ColourSetting::border() const { return pair_attribute({border_, {}}, monochrome_) & 0x0F; }

Attribute ColourSetting::background() const {
  return pair_attribute({background_, {}}, monochrome_) & 0x0F;
}

void ColourSetting::compute(bool monochrome) {
  monochrome_ = monochrome;
  standard_attr_ = pair_attribute(standard_, monochrome);
  enhanced_attr_ = pair_attribute(enhanced_, monochrome);
  unselected_attr_ = pair_attribute(unselected_, monochrome);
}

}  // namespace varn
