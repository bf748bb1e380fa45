// NcursesTerminal: the Terminal on a real terminal, through ncursesw.
//
// start() takes the terminal over: raw mode (control bytes are keys; Ctrl C
// is PgDn), no echo, the alternate screen, 16 colours in PC order (8 with
// bold for bright, or the monochrome rules without colours). Keys are read
// as bytes and decoded by the KeyDecoder, so every terminal's sequences go
// through one tested table; Escape alone is told from a sequence after
// $ESCDELAY milliseconds (default 50).
//
// The screen shows at the terminal's top left. A terminal smaller than
// 80x25 that honours the xterm window operation is asked once, at the start,
// to grow to 80x25, and given its old size back at the end; while the
// terminal is smaller a notice says so, naming the command that resizes it
// where one is known (and only Escape reaches the program) until it is
// enlarged. Every cell goes through the code page 437 table
// (in a locale without UTF-8: box lines in the terminal's line drawing where
// terminfo has acsc, double lines as single ones, and ASCII look-alikes for
// the rest); no screen byte is sent raw.
// Bracketed paste is switched on where the terminal's entry has it (BE).
// A terminal without an alternate screen (Linux console, vt100, vt220) is
// left cleared at the end, the cursor on its bottom row.
//
// SIGTERM, SIGHUP, SIGINT and SIGQUIT, and the other signals whose default
// would end the program (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU), only set a flag (hangup_requested()) that makes poll() return at
// once, so the program can close its tables and end. SIGTSTP from outside
// gives the terminal back (mouse reporting and bracketed paste off, the
// modes as found) while stopped; after SIGCONT the terminal is taken again
// and the picture redrawn. A crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) restores the
// terminal with a string prepared at start and the saved terminal modes,
// then dies of its signal. restore() and the destructor give the terminal
// back as it was found; calling them again does nothing.
//
// One instance at a time.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "platform/errors/result.h"
#include "platform/screen/screen.h"
#include "platform/terminal/colour_map.h"
#include "platform/terminal/frame_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal.h"

namespace varn {

class NcursesTerminal final : public Terminal {
 public:
  // Refuses, with a one-line message, when standard input or output is no
  // terminal, the terminal type is unknown or cannot address the cursor, or
  // another NcursesTerminal is active.
  static Result<std::unique_ptr<NcursesTerminal>> start();

  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;
  ~NcursesTerminal() override;

  // Ends curses, switches mouse reporting off, shows the cursor and gives
  // the terminal modes back. Idempotent.
  void restore();

  void present(const Screen& screen) override;
  std::optional<InputEvent> poll(Clock::TimePoint deadline) override;
  bool colour_display() const override { return mode_ != ColourMode::monochrome; }
  bool mouse_available() const override { return mouse_available_; }
  void set_mouse_reporting(bool on) override;
  void bell() override;
  bool plays_tones() const override { return plays_tones_; }
  void tone(int hz, int milliseconds) override;
  bool hangup_requested() const override;

  // Whether the locale is UTF-8 (otherwise glyphs have ASCII look-alikes).
  bool utf8() const { return utf8_; }

 private:
  struct Opaque;  // curses state kept out of this header
  NcursesTerminal();

  // The steps of start() that set up this terminal's own state.
  void choose_line_drawing_and_screen();
  void choose_colour_mode();
  void learn_capabilities(const std::string& term_name);
  void send_start();
  void ask_to_grow_if_small();

  void draw_frame();
  void check_size();
  void show_size_notice();
  void handle_resize();
  void resume_if_continued();
  void write_raw(const char* bytes);
  void write_raw(std::string_view bytes);

  std::unique_ptr<Opaque> curses_;
  KeyDecoder decoder_;
  ColourMode mode_ = ColourMode::monochrome;
  bool utf8_ = true;
  bool line_drawing_ = false;  // box lines through the alternate character set
  bool mouse_available_ = false;
  bool mouse_on_ = false;
  bool paste_marked_ = false;  // bracketed paste switched on
  bool alternate_screen_ = true;  // the terminal keeps the picture it had (smcup)
  bool plays_tones_ = false;
  bool tone_changed_ = false;
  bool active_ = false;
  bool too_small_ = false;
  // The window-size request: whether the terminal honours it, the command
  // the notice names otherwise, the size at the start, and the size the
  // terminal took once asked (0: not grown).
  bool resizes_on_request_ = false;
  std::string resize_command_;
  bool asked_to_resize_ = false;
  int start_rows_ = 0, start_cols_ = 0;
  int grown_rows_ = 0, grown_cols_ = 0;
  // The frame to show (the last present()'s), and what brings the terminal
  // to it: the frames go out past curses, which only starts the terminal,
  // shows the size notice and ends.
  Screen::Cells frame_{};
  bool frame_valid_ = false;
  int cursor_row_ = 0, cursor_col_ = 0;
  bool cursor_visible_ = true;
  std::unique_ptr<FrameWriter> writer_;
  bool margins_off_ = false;  // auto margins switched off (rmam) for the bottom-right cell
  std::string normal_, show_cursor_;  // sgr0 and cnorm
  std::chrono::steady_clock::time_point last_byte_{};
};

}  // namespace varn
