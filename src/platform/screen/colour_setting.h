// ColourSetting: the five slots of a colour specification and the text form
// in which a setting is written and given back.
//
//   "standard,enhanced,border,background,unselected"
//   e.g. "W+/n,n/w,n/w,,n/w": bright white on black, black on white ...
//
// parse() applies a specification on top of the setting in force (a pair
// left unset keeps its slot; an empty text returns to the defaults W/N,
// N/W, N, N, N/W). spec() gives back a text that, parsed again, restores the
// same colours: for each pair the foreground's letters, "/" and the
// background's letters when the background is set; letters in the order
// W B G R I U N X, then "*", then "+".
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/cell.h"

namespace varn {

// One colour part (a foreground, a background, the border ...): the letters
// and marks read, and whether anything set it.
struct ColourPart {
  bool set = false;
  bool blue = false, green = false, red = false;
  bool bright = false;     // "+"
  bool blink = false;      // "*"
  bool underline = false;  // "U"
  bool inverse = false;    // "I"
  bool blank = false;      // "X"
  bool black = false;      // "N" written
  int number = -1;         // a part that began with a decimal number: its low four bits
  friend bool operator==(const ColourPart&, const ColourPart&) = default;
};

struct ColourPair {
  ColourPart fore, back;
  friend bool operator==(const ColourPair&, const ColourPair&) = default;
};

class ColourSetting {
 public:
  // The defaults: standard W/N, enhanced N/W, border N, background N, unselected N/W.
  ColourSetting();

  // The setting that results from applying spec on top of this one.
  // monochrome: U sets the foreground's blue bit (underline on that display).
  ColourSetting parse(std::string_view spec, bool monochrome = false) const;
  std::string spec() const;

  Attribute standard() const { return standard_attr_; }
  Attribute enhanced() const { return enhanced_attr_; }
  Attribute unselected() const { return unselected_attr_; }
  Attribute border() const;
  Attribute background() const;

  friend bool operator==(const ColourSetting& a, const ColourSetting& b) {
    return a.standard_ == b.standard_ && a.enhanced_ == b.enhanced_ && a.border_ == b.border_ &&
           a.background_ == b.background_ && a.unselected_ == b.unselected_;
  }

 private:
  void compute(bool monochrome);

  ColourPair standard_, enhanced_, unselected_;
  ColourPart border_, background_;
  Attribute standard_attr_ = 0x07, enhanced_attr_ = 0x70, unselected_attr_ = 0x70;
  bool monochrome_ = false;
};

// The attribute of a pair: foreground bits from fore's B, G, R; intensity
// when "+" stands in either part; background bits from back's B, G, R; blink
// when "*" stands in either part; then I and X.
Attribute pair_attribute(const ColourPair& pair, bool monochrome);

}  // namespace varn
