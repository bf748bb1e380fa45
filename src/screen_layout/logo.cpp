#include "screen_layout/logo.h"

#include <chrono>
#include <string_view>

#include "platform/errors/routine_stack.h"
#include "platform/screen/cp437.h"

namespace varn {

namespace {

// The letters of VARN, twelve rows each: '#' a full block, 'u' an upper half
// block, 'n' a lower half block. The two-column shade on the right of every
// stroke is added when the page is built.
using Letter = std::array<std::string_view, 12>;

constexpr Letter kV{{
    "####        ####", "####        ####", "####        ####", "####        ####",
    "u###n      n###u", " ####      #### ", " u###n    n###u ", "  ####    ####  ",
    "  u###n  n###u  ", "   ####  ####   ", "    u######u    ", "      u##u      ",
}};
constexpr Letter kA{{
    "    n####n    ", "  n###uu###n  ", " ####    #### ", "####      ####",
    "####      ####", "####      ####", "##############", "##############",
    "####      ####", "####      ####", "####      ####", "####      ####",
}};
constexpr Letter kR{{
    "###########n  ", "############n ", "####      ####", "####      ####",
    "####     n####", "###########u  ", "#########u    ", "####   u###n  ",
    "####    u###n ", "####      ####", "####      ####", "####      ####",
}};
constexpr Letter kN{{
    "####n     ####", "#####n    ####", "######n   ####", "####u###n ####",
    "#### u###n####", "####  u#######", "####   u######", "####    u#####",
    "####     u####", "####      ####", "####      ####", "####      ####",
}};

constexpr size_t kBoxWidth = 77;  // the box's inside, columns 2 to 78
constexpr int kIndent = 6;      // the letters start six columns into the line
constexpr int kLetterGap = 3;   // two columns of shade and one blank

bool stroke(char c) { return c == '#' || c == 'u' || c == 'n'; }

// One row of the word in the drawing alphabet, shades included: after the
// last column of a stroke, "▒" then "░" wherever the letter leaves blanks.
std::string word_row(int row) {
  std::string line;
  for (const Letter* letter : {&kV, &kA, &kR, &kN}) {
    if (!line.empty()) line.append(kLetterGap - 2, ' ');
    line += (*letter)[row];
    line.append(2, ' ');
  }
  std::string shaded = line;
  for (size_t i = 0; i < line.size(); ++i) {
    if (!stroke(line[i]) || (i + 1 < line.size() && line[i + 1] != ' ')) continue;
    if (i + 1 < line.size() && shaded[i + 1] == ' ') {
      shaded[i + 1] = 'm';
      if (i + 2 < line.size() && shaded[i + 2] == ' ') shaded[i + 2] = 'l';
    }
  }
  return shaded;
}

// The drawing alphabet in code page 437: 'm' a medium shade, 'l' a light one.
std::string to_glyphs(std::string_view row) {
  std::string out;
  for (char c : row) {
    switch (c) {
      case '#': out += "█"; break;
      case 'u': out += "▀"; break;
      case 'n': out += "▄"; break;
      case 'm': out += "▒"; break;
      case 'l': out += "░"; break;
      default: out += ' ';
    }
  }
  return cp437_from_utf8(out);
}

std::string trim_right(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

struct ModuleNames {
  const char* left;
  const char* right;
};

constexpr std::array<ModuleNames, 7> kModuleNames{{
    {"Inventory", "Payroll"},
    {"Point of Sale", "LookUp"},
    {"Quotes", "Passwords"},
    {"Accounts Receivable", "Back Orders"},
    {"Accounts Payable", "End of Period"},
    {"General Ledger", "Smart Reports"},
    {"MRP", "Index"},
}};

// A line of the caption page: the text centred in the box's 77 columns.
std::string centred(std::string_view text) {
  return std::string((kBoxWidth - text.size()) / 2, ' ') + std::string(text);
}

}  // namespace

const std::array<std::string, 16>& logo_page() {
  static const std::array<std::string, 16> page = [] {
    std::array<std::string, 16> lines;
    const std::string indent(kIndent, ' ');
    std::string last;
    for (int r = 0; r < 12; ++r) {
      last = word_row(r);
      lines[r] = indent + trim_right(to_glyphs(last));
    }
    // The shadow falls under the strokes of the bottom row and their shade.
    std::string shadow(last.size(), ' ');
    for (size_t c = 0; c < last.size(); ++c) {
      for (size_t back = 0; back <= 2 && back <= c; ++back) {
        if (stroke(last[c - back])) shadow[c] = 'l';
      }
    }
    lines[12] = indent + trim_right(to_glyphs(shadow));
    return lines;  // lines 14 to 16 stay blank
  }();
  return page;
}

const std::array<std::string, 16>& logo_caption_page() {
  static const std::array<std::string, 16> page = [] {
    std::array<std::string, 16> lines;
    lines[3] = centred("VARN Passwords Version 2.0");
    lines[5] = centred("The password administrator of the VARN business suite");
    return lines;  // lines 10 to 16 stay blank: the rows of the module columns
  }();
  return page;
}

void play_logo(Platform& p) {
  Routine routine(p.routines, "LOGO");
  Screen& s = p.screen;

  s.set_cursor_visible(false);
  p.screen.set_colour("W+/N");
  s.clear_all();

  p.screen.set_colour("B+/B,B+/W");
  s.clear({4, 1, 21, 79});
  s.frame({4, 1, 21, 79}, FrameStyle::double_line);

  p.screen.set_colour("W+/B,B+/W");
  auto scroll_in = [&](const std::array<std::string, 16>& page) {
    for (const std::string& line : page) {
      s.scroll({5, 2, 20, 78}, 1);
      s.say(20, 2, line);
      p.keyboard.discard_typeahead();
    }
  };
  scroll_in(logo_page());
  p.keyboard.inkey(std::chrono::seconds(1));
  // The word fills rows 5 to 17; the module columns need rows 14 to 20
  // blank, so the caption page takes its place first.
  scroll_in(logo_caption_page());

  p.screen.set_colour("BR+/B,B+/W");
  for (const ModuleNames& names : kModuleNames) {
    s.scroll({14, 5, 20, 23}, 1);
    s.scroll({14, 60, 20, 78}, 1);
    s.say(20, 5, names.left);
    s.say(20, 60, names.right);
    p.keyboard.discard_typeahead();
    p.keyboard.inkey(std::chrono::milliseconds(50));
  }

  p.screen.set_colour("W/N");
  s.clear({24, 0, 24, 79});
  s.set_cursor_visible(true);
}

}  // namespace varn
