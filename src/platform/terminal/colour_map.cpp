/*
 * Translates PC text attributes into curses colour pairs and flags, and derives what a terminal
 * can do from its name and surroundings. cell_style numbers the pairs and pair_colours undoes that
 * numbering, so both must be given the same mode and change together. The functions keep no state
 * and can be called in any order.
 */
#include "platform/terminal/colour_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

namespace varn {

namespace {
constexpr std::array<int, 8> kPcToCurses = {0, 4, 2, 6, 1, 5, 3, 7};
}

// The mask keeps the index inside the table and the intensity bit is added back: 12 gives entry 4,
// which is 1, plus 8, so 9.
int curses_colour(int pc) { return kPcToCurses[pc & 7] + (pc & 8); }

CellStyle cell_style(Attribute attr, ColourMode mode) {
  const int fore = attr & 0x0F;
  const int back = (attr >> 4) & 0x07;
  CellStyle s;
  s.blink = (attr & 0x80) != 0;
  switch (mode) {
    // For 0x1E, back 1 and fore 14 give 16 + 9 = 25; pair_colours turns 25 back into 14 and 1.
    case ColourMode::colours16: s.pair = back * 16 + (fore ^ 7); break;
    case ColourMode::colours8:
      s.pair = back * 8 + ((fore & 7) ^ 7);
      s.bold = (fore & 8) != 0;
      break;
    case ColourMode::monochrome:
      s.bold = (fore & 8) != 0;
      // Intensity is ignored here, so 0x08 is blank as well as 0x00, and 0x77 becomes a solid
      // reversed blank.
      if ((fore & 7) == back) {
        s.blank = true;
        s.reverse = back != 0;
        s.bold = false;
      } else if (back != 0) {
        s.reverse = true;
      } else if ((fore & 7) == 1) {
        s.underline = true;
      }
      break;
  }
  return s;
}

int pair_count(ColourMode mode) {
  return mode == ColourMode::colours16 ? 128 : mode == ColourMode::colours8 ? 64 : 0;
}

PairColours pair_colours(int pair, ColourMode mode) {
  if (mode == ColourMode::colours16) return {(pair % 16) ^ 7, pair / 16};
  return {(pair % 8) ^ 7, pair / 8};
}

bool term_reports_mouse(std::string_view term) {
  if (term.empty() || term == "dumb" || term == "unknown") return false;
  // The Linux console has no xterm mouse reports (only gpm, which does not
  // travel through a terminal); old DEC terminals none at all.
  for (std::string_view prefix : {"linux", "vt", "cons", "dumb"}) {
    if (term.substr(0, prefix.size()) == prefix) return false;
  }
  return true;
}

bool term_plays_tones(std::string_view term, bool in_tmux, bool in_screen) {
  return term.substr(0, 5) == "linux" && !in_tmux && !in_screen;
}

int escape_delay_ms(const char* env) {
  constexpr int kDefault = 50;
  if (env == nullptr || *env == 0) return kDefault;
  int value = 0;
  const char* end = env + std::strlen(env);
  const auto [ptr, ec] = std::from_chars(env, end, value);
  // Trailing characters or overflow give the default, so "50ms" yields 50; a readable 0 or -5 is
  // raised to 1 below.
  if (ec != std::errc() || ptr != end) return kDefault;
  return std::clamp(value, 1, 2000);
}

bool term_resizes_on_request(std::string_view term, bool in_tmux, bool in_screen) {
  if (in_tmux || in_screen) return false;
  for (std::string_view prefix : {"xterm", "vte", "gnome", "konsole", "rxvt"}) {
    if (term.substr(0, prefix.size()) == prefix) return true;
  }
  return false;
}

std::string resize_command(std::string_view term, bool in_tmux, bool in_screen) {
  // xterm's resize(1) sets the window's size and tells the terminal driver.
  if (!in_tmux && !in_screen && term.substr(0, 5) == "xterm") return "resize -s 25 80";
  return "";
}

std::string size_notice(int cols, int lines) {
  return "needs 80x25, now " + std::to_string(cols) + "x" + std::to_string(lines);
}

}  // namespace varn
