// How a PC text attribute is shown on a curses terminal, as plain data so
// that it can be checked without a terminal.
//
// Colours: PC colour n is curses colour {0,4,2,6,1,5,3,7}[n & 7] + (n & 8)
// (the PC counts blue as 1, the terminal red). Pairs are numbered
// bg * 16 + (fg ^ 7) with 16 colours and bg * 8 + ((fg & 7) ^ 7) with 8, so
// light grey on black (0x07) is pair 0, which curses paints white on black
// without default colours, and every other pair fits in 1..127 (1..63).
// With 8 colours a bright foreground is shown bold. Bit 7 is blink; bright
// backgrounds are never used.
//
// Monochrome (no colours): foreground equal to background shows blanks,
// a non-black background shows reverse, blue on black underline, the
// intensity bit bold, bit 7 blink.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen/cell.h"

namespace varn {

enum class ColourMode { colours16, colours8, monochrome };

struct CellStyle {
  int pair = 0;
  bool bold = false, blink = false, reverse = false, underline = false;
  bool blank = false;  // show a blank whatever the glyph
  friend bool operator==(const CellStyle&, const CellStyle&) = default;
};

int curses_colour(int pc_colour);
CellStyle cell_style(Attribute attr, ColourMode mode);
// The pairs a mode uses, for initialising them: count, and the PC colours of
// pair n.
int pair_count(ColourMode mode);
struct PairColours {
  int fore, back;  // PC colours
};
PairColours pair_colours(int pair, ColourMode mode);

// Facts about the terminal read from its environment.
// Whether TERM speaks xterm mouse reports (not the Linux console, not dumb
// or unknown terminals).
bool term_reports_mouse(std::string_view term);
// Whether tones can be played: the Linux console itself, not a multiplexer
// running on it.
bool term_plays_tones(std::string_view term, bool in_tmux, bool in_screen);
// The escape delay in milliseconds from $ESCDELAY (nullptr: not set);
// unset or unreadable gives 50, and the value is kept within 1..2000.
int escape_delay_ms(const char* env);
// Whether the terminal resizes its window when asked (the xterm window
// operation CSI 8;rows;cols t, which xterm, VTE and konsole honour): not a
// multiplexer (tmux, GNU screen), not the console, not an unknown terminal.
bool term_resizes_on_request(std::string_view term, bool in_tmux, bool in_screen);
// The command that resizes the terminal, for the notice shown while it is too
// small; empty where none is known.
std::string resize_command(std::string_view term, bool in_tmux, bool in_screen);
// The notice shown while the terminal is smaller than the screen.
std::string size_notice(int cols, int lines);

}  // namespace varn
