#define NCURSES_WIDECHAR 1
#include "platform/terminal/ncurses_terminal.h"

#include <curses.h>
// curses defines timeout() as a macro; here it is the key decoder's.
#undef timeout
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/errors/stop_request.h"
#include "platform/keyboard/key_codes.h"
#include "platform/screen/cp437.h"
#include "platform/terminal/frame_writer.h"

namespace varn {

namespace {

// State the signal handlers reach. Handlers cannot carry a context, so this
// is the one place with file-scope mutable state; only one terminal is
// active at a time.
volatile sig_atomic_t g_resize = 0;
volatile sig_atomic_t g_active = 0;
volatile sig_atomic_t g_resumed = 0;
int g_wake[2] = {-1, -1};
char g_reset[512];
size_t g_reset_length = 0;
struct termios g_saved_modes;
struct termios g_program_modes;  // raw, as curses set them up
NcursesTerminal* g_instance = nullptr;
alignas(16) char g_signal_stack[64 * 1024];

// Signals whose default would end the program: all end it as the shutdown
// does, with the terminal given back.
constexpr int kPoliteSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction g_old_polite[std::size(kPoliteSignals)];
struct sigaction g_old_fatal[std::size(kFatalSignals)];
struct sigaction g_old_winch;
struct sigaction g_old_stop;
stack_t g_old_stack;

constexpr const char* kMouseOn = "\033[?1003h\033[?1006h";
constexpr const char* kMouseOff = "\033[?1003l\033[?1006l";
constexpr const char* kToneDefaults = "\033[10]\033[11]";
constexpr const char* kPasteOff = "\033[?2004l";

void wake_poll() {
  const int saved = errno;
  if (g_wake[1] >= 0) {
    const char x = 'x';
    [[maybe_unused]] const ssize_t n = write(g_wake[1], &x, 1);
  }
  errno = saved;
}

void on_polite_signal(int) {
  stop_request::raise();
  wake_poll();
}

void on_resize_signal(int) {
  g_resize = 1;
  wake_poll();
}

void write_reset() {
  size_t done = 0;
  while (done < g_reset_length) {
    const ssize_t n = write(STDOUT_FILENO, g_reset + done, g_reset_length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// Only async-signal-safe calls here: write the prepared reset string, give
// the terminal modes back, and die of the same signal (SA_RESETHAND has put
// the default action back).
void on_fatal_signal(int sig) {
  if (g_active) {
    write_reset();
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_saved_modes);
    g_active = 0;
  }
  raise(sig);
}

// A stop from outside (SIGTSTP: raw mode makes Ctrl Z a key): the terminal
// is given back while stopped, and taken again (redrawn at the next present
// or poll) once continued.
void on_stop_signal(int) {
  const int saved = errno;
  if (g_active) {
    write_reset();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
  }
  struct sigaction stop{};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);
  // Continued.
  stop.sa_handler = on_stop_signal;
  sigaction(SIGTSTP, &stop, nullptr);
  if (g_active) {
    tcsetattr(STDIN_FILENO, TCSADRAIN, &g_program_modes);
    g_resumed = 1;
    wake_poll();
  }
  errno = saved;
}

void restore_at_exit() {
  if (g_instance != nullptr) g_instance->restore();
}

// A terminfo string capability; empty where the terminal has none.
std::string cap_string(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  return cap != nullptr && cap != reinterpret_cast<char*>(-1) ? std::string(cap) : std::string();
}

void append_cap(std::string& out, const char* name) { out += cap_string(name); }

// A parameterised capability with its arguments; empty without it.
std::string cap_with(const std::string& cap, int a, int b = 0) {
  if (cap.empty()) return {};
  char* s = tiparm(cap.c_str(), a, b);
  return s != nullptr ? std::string(s) : std::string();
}

// What the frame writer needs of this terminal, from its terminfo entry.
FrameWriter::Codes frame_codes(ColourMode mode, FrameWriter::Glyphs glyphs, bool& margins_off) {
  FrameWriter::Codes c;
  const std::string cup = cap_string("cup");
  c.move_to = [cup](int row, int col) { return cap_with(cup, row, col); };
  c.ansi_move = cup == "\033[%i%p1%d;%p2%dH";
  c.normal = cap_string("sgr0");
  c.clear = cap_string("clear");
  struct Sgr {
    std::string normal, bold, blink, reverse, underline, fore, back;
    bool ansi = true;  // setaf/setab (ANSI order), or setf/setb (PC order)
  } sgr{c.normal, cap_string("bold"), cap_string("blink"), cap_string("rev"), cap_string("smul"),
        cap_string("setaf"), cap_string("setab")};
  if (sgr.fore.empty() || sgr.back.empty()) {
    sgr.fore = cap_string("setf");
    sgr.back = cap_string("setb");
    sgr.ansi = false;
  }
  c.attribute = [sgr, mode](Attribute a) {
    const CellStyle style = cell_style(a, mode);
    std::string out = sgr.normal;
    if (style.bold) out += sgr.bold;
    if (style.blink) out += sgr.blink;
    if (style.reverse) out += sgr.reverse;
    if (style.underline) out += sgr.underline;
    if (mode != ColourMode::monochrome) {
      const PairColours pc = pair_colours(style.pair, mode);
      out += cap_with(sgr.fore, sgr.ansi ? curses_colour(pc.fore) : pc.fore);
      out += cap_with(sgr.back, sgr.ansi ? curses_colour(pc.back) : pc.back);
    }
    return out;
  };
  c.blank = [mode](Attribute a) { return cell_style(a, mode).blank; };
  c.show_cursor = cap_string("cnorm");
  c.hide_cursor = cap_string("civis");
  c.glyphs = glyphs;
  if (glyphs == FrameWriter::Glyphs::line_drawing) {
    c.line_drawing_on = cap_string("smacs");
    c.line_drawing_off = cap_string("rmacs");
    for (char line : std::string_view("jklmnqtuvwx")) {
      const chtype drawn = NCURSES_ACS(line);
      if (drawn & A_ALTCHARSET) c.line_chars[static_cast<size_t>(line)] = static_cast<char>(drawn & A_CHARTEXT);
    }
  }
  // Writing the bottom-right cell scrolls a terminal that wraps at once
  // (auto margins without the delayed wrap), unless its margins go off.
  c.clear_in_attribute = tigetflag(const_cast<char*>("bce")) > 0;
  margins_off = false;
  c.last_cell_safe = tigetflag(const_cast<char*>("am")) <= 0 || tigetflag(const_cast<char*>("xenl")) > 0;
  if (!c.last_cell_safe && !cap_string("rmam").empty()) {
    margins_off = true;
    c.last_cell_safe = true;
  }
  return c;
}

void write_all(const char* bytes, size_t length) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a terminal that hung up takes nothing more
    done += static_cast<size_t>(n);
  }
}

// While the screen cannot be seen only Escape reaches the program, so that
// it can still be left.
bool passes_while_small(const InputEvent& e) {
  const auto* k = std::get_if<KeyInput>(&e);
  return k != nullptr && k->code == key::kEscape;
}

// The terminal type, where a terminal can be taken over: none is in use
// already, and standard input and output are a terminal of a named type.
Result<std::string> terminal_to_start() {
  if (g_instance != nullptr) return Status::invalid("the terminal is already in use");
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return Status::invalid(
        "standard input and output must be a terminal (over ssh, use \"ssh -t\")");
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == 0) return Status::invalid("TERM is not set: unknown terminal type");
  return std::string(term);
}

// The user's locale, unless the program has chosen one already; and the
// terminal's own size, not one pinned by the environment.
void take_users_locale_and_live_size() {
  if (const char* now = std::setlocale(LC_ALL, nullptr); now == nullptr || std::strcmp(now, "C") == 0) {
    std::setlocale(LC_ALL, "");
  }
  // Exported sizes would pin curses to them and hide every resize.
  unsetenv("LINES");
  unsetenv("COLUMNS");
}

// curses started on the terminal, which must be able to move the cursor;
// where it cannot, curses ends again and the modes are put back.
Result<SCREEN*> open_screen(const std::string& term_name, const struct termios& modes) {
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    return Status::invalid("unknown terminal type \"" + term_name +
                           "\" (try TERM=xterm-256color)");
  }
  set_term(screen);
  char* cup = tigetstr(const_cast<char*>("cup"));
  if (cup == nullptr || cup == reinterpret_cast<char*>(-1)) {
    endwin();
    delscreen(screen);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    return Status::invalid("the terminal \"" + term_name + "\" cannot move the cursor");
  }
  return screen;
}

void enter_raw_mode() {
  raw();  // never cbreak() afterwards: it would turn signals and flow control back on
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The bytes are decoded here, not by curses: keypad translation stays off.
  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  tcgetattr(STDIN_FILENO, &g_program_modes);
}

// The reset string for a crash, built while terminfo is at hand.
void prepare_crash_reset(bool margins_off) {
  std::string reset = std::string(kMouseOff) + "\033[?1000l" + kPasteOff;
  append_cap(reset, "sgr0");
  append_cap(reset, "cnorm");
  if (margins_off) append_cap(reset, "smam");
  append_cap(reset, "rmcup");
  g_reset_length = std::min(reset.size(), sizeof g_reset);
  std::memcpy(g_reset, reset.data(), g_reset_length);
}

// The wake-up pipe, the signal stack and the handlers. Installed after curses
// started, so that these handlers, not curses' own, receive the signals.
void install_signal_handlers() {
  if (pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  stop_request::clear();
  g_resize = 0;

  stack_t stack{};
  stack.ss_sp = g_signal_stack;
  stack.ss_size = sizeof g_signal_stack;
  sigaltstack(&stack, &g_old_stack);

  struct sigaction polite{};
  polite.sa_handler = on_polite_signal;
  sigemptyset(&polite.sa_mask);
  for (size_t i = 0; i < std::size(kPoliteSignals); ++i) {
    sigaction(kPoliteSignals[i], &polite, &g_old_polite[i]);
  }
  struct sigaction winch{};
  winch.sa_handler = on_resize_signal;
  sigemptyset(&winch.sa_mask);
  sigaction(SIGWINCH, &winch, &g_old_winch);
  struct sigaction stop{};
  stop.sa_handler = on_stop_signal;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &g_old_stop);
  g_resumed = 0;
  struct sigaction fatal{};
  fatal.sa_handler = on_fatal_signal;
  fatal.sa_flags = SA_RESETHAND | SA_ONSTACK;
  sigemptyset(&fatal.sa_mask);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &fatal, &g_old_fatal[i]);
  }
}

// The terminal the handlers and the exit act on.
void become_active(NcursesTerminal* terminal) {
  g_active = 1;
  g_instance = terminal;
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(restore_at_exit);
    at_exit_registered = true;
  }
}

}  // namespace

struct NcursesTerminal::Opaque {
  SCREEN* screen = nullptr;
};

NcursesTerminal::NcursesTerminal() : curses_(std::make_unique<Opaque>()) {}

Result<std::unique_ptr<NcursesTerminal>> NcursesTerminal::start() {
  auto term_name = terminal_to_start();
  if (!term_name) return term_name.status();
  take_users_locale_and_live_size();

  struct termios modes;
  if (tcgetattr(STDIN_FILENO, &modes) != 0) {
    return Status::invalid("cannot read the terminal's modes");
  }

  std::unique_ptr<NcursesTerminal> t(new NcursesTerminal());
  t->utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  auto screen = open_screen(*term_name, modes);
  if (!screen) return screen.status();
  t->curses_->screen = *screen;
  t->active_ = true;
  t->choose_line_drawing_and_screen();
  g_saved_modes = modes;
  enter_raw_mode();
  t->choose_colour_mode();
  t->learn_capabilities(*term_name);
  prepare_crash_reset(t->margins_off_);
  install_signal_handlers();
  become_active(t.get());
  t->send_start();
  t->ask_to_grow_if_small();
  t->check_size();
  return t;
}

// Outside UTF-8, box lines are drawn with the terminal's own line drawing
// where its entry has one; and whether the terminal keeps the picture it had.
void NcursesTerminal::choose_line_drawing_and_screen() {
  if (char* acsc = tigetstr(const_cast<char*>("acsc"));
      !utf8_ && acsc != nullptr && acsc != reinterpret_cast<char*>(-1) && *acsc != 0) {
    line_drawing_ = true;
  }
  if (char* smcup = tigetstr(const_cast<char*>("smcup"));
      smcup == nullptr || smcup == reinterpret_cast<char*>(-1) || *smcup == 0) {
    alternate_screen_ = false;
  }
}

// The colours as terminfo gives them: the frames set them with setaf and
// setab (or setf and setb) themselves, so curses' pairs are not set up.
void NcursesTerminal::choose_colour_mode() {
  if (has_colors()) {
    const int colours = tigetnum(const_cast<char*>("colors"));
    const int pairs = tigetnum(const_cast<char*>("pairs"));
    if (colours >= 16 && pairs >= pair_count(ColourMode::colours16)) {
      mode_ = ColourMode::colours16;
    } else if (colours >= 8 && pairs >= pair_count(ColourMode::colours8)) {
      mode_ = ColourMode::colours8;
    }
  }
}

// The frame writer, the key decoder, and what the terminal can do besides:
// the mouse, tones, and a resize on request.
void NcursesTerminal::learn_capabilities(const std::string& term_name) {
  const FrameWriter::Glyphs glyphs = utf8_           ? FrameWriter::Glyphs::utf8
                                     : line_drawing_ ? FrameWriter::Glyphs::line_drawing
                                                     : FrameWriter::Glyphs::ascii;
  writer_ = std::make_unique<FrameWriter>(frame_codes(mode_, glyphs, margins_off_));
  normal_ = cap_string("sgr0");
  show_cursor_ = cap_string("cnorm");
  decoder_ = KeyDecoder(std::chrono::milliseconds(escape_delay_ms(std::getenv("ESCDELAY"))));
  mouse_available_ = term_reports_mouse(term_name);
  const bool in_tmux = std::getenv("TMUX") != nullptr;
  const bool in_screen = std::getenv("STY") != nullptr;
  plays_tones_ = term_plays_tones(term_name, in_tmux, in_screen);
  resizes_on_request_ = term_resizes_on_request(term_name, in_tmux, in_screen);
  resize_command_ = resize_command(term_name, in_tmux, in_screen);
}

// What curses has to send for its start goes out; the terminal is cleared
// by the first frame (curses draws nothing but the size notice).
void NcursesTerminal::send_start() {
  clearok(curscr, FALSE);
  clearok(newscr, FALSE);
  doupdate();
  if (margins_off_) write_raw(cap_string("rmam").c_str());
  // Bracketed paste where the terminal's entry names it: pasted text then
  // comes marked, and the decoder takes it as text, never as keys.
  if (char* be = tigetstr(const_cast<char*>("BE")); be != nullptr && be != reinterpret_cast<char*>(-1)) {
    write_raw(be);
    paste_marked_ = true;
  }
}

// A terminal smaller than 80x25 that resizes on request is asked once to
// grow to at least that (the side that is large enough kept); a resize then
// arrives as SIGWINCH, and the old size is given back at the end.
void NcursesTerminal::ask_to_grow_if_small() {
  start_rows_ = LINES;
  start_cols_ = COLS;
  if ((LINES < Screen::kRows || COLS < Screen::kCols) && resizes_on_request_) {
    asked_to_resize_ = true;
    char ask[32];
    std::snprintf(ask, sizeof ask, "\033[8;%d;%dt", std::max(LINES, int{Screen::kRows}),
                  std::max(COLS, int{Screen::kCols}));
    write_raw(ask);
  }
}

NcursesTerminal::~NcursesTerminal() { restore(); }

void NcursesTerminal::restore() {
  if (!active_) return;
  active_ = false;
  if (mouse_on_) write_raw(kMouseOff);
  mouse_on_ = false;
  if (tone_changed_) write_raw(kToneDefaults);
  if (paste_marked_) write_raw(kPasteOff);
  paste_marked_ = false;
  // The frames went out past curses: the attributes and the cursor are
  // made normal here, whatever curses believes of them.
  std::string normal = normal_ + show_cursor_;
  if (margins_off_) append_cap(normal, "smam");
  write_raw(normal.c_str());
  if (!alternate_screen_) {
    // Nothing puts the picture the program found back: the terminal is left
    // blank instead of with the last screen standing, and endwin() puts the
    // cursor on the bottom row.
    wattrset(stdscr, A_NORMAL);
    erase();
    clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
  }
  curs_set(1);
  // The way out leaves a fresh line: on the picture the terminal had at the
  // start (given back by rmcup where there is an alternate screen), the
  // cursor goes to the bottom row and a line break scrolls everything up one
  // row, so whatever the shell writes next starts on a blank bottom row and
  // overwrites nothing.
  std::string fresh_line;
  int bottom_row = LINES - 1;
  if (grown_rows_ > 0 && LINES == grown_rows_ && COLS == grown_cols_) {
    // The terminal grew when asked to and is still that size: its old size
    // is given back (the user's own resizes since are left alone).
    char back[32];
    std::snprintf(back, sizeof back, "\033[8;%d;%dt", start_rows_, start_cols_);
    fresh_line = back;
    bottom_row = start_rows_ - 1;
  }
  if (char* cup = tigetstr(const_cast<char*>("cup")); cup != nullptr && cup != reinterpret_cast<char*>(-1)) {
    if (char* at = tiparm(cup, std::max(bottom_row, 0), 0)) fresh_line += at;
  }
  fresh_line += "\r\n";
  endwin();
  tcsetattr(STDIN_FILENO, TCSADRAIN, &g_saved_modes);
  std::fflush(stdout);
  write_all(fresh_line.data(), fresh_line.size());
  g_active = 0;

  for (size_t i = 0; i < std::size(kPoliteSignals); ++i) {
    sigaction(kPoliteSignals[i], &g_old_polite[i], nullptr);
  }
  sigaction(SIGWINCH, &g_old_winch, nullptr);
  sigaction(SIGTSTP, &g_old_stop, nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &g_old_fatal[i], nullptr);
  }
  sigaltstack(&g_old_stack, nullptr);
  for (int& fd : g_wake) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  delscreen(curses_->screen);
  curses_->screen = nullptr;
  if (g_instance == this) g_instance = nullptr;
}

bool NcursesTerminal::hangup_requested() const { return stop_request::raised(); }

void NcursesTerminal::write_raw(const char* bytes) { write_raw(std::string_view(bytes)); }

void NcursesTerminal::write_raw(std::string_view bytes) {
  // Curses keeps its own output buffer: empty it first so that the bytes
  // come in order.
  std::fflush(stdout);
  write_all(bytes.data(), bytes.size());
}

void NcursesTerminal::resume_if_continued() {
  if (!g_resumed) return;
  g_resumed = 0;
  // The terminal was given back while stopped: take it again and draw the
  // whole picture anew.
  std::string again;
  append_cap(again, "smcup");
  if (paste_marked_) append_cap(again, "BE");
  if (mouse_on_) again += kMouseOn;
  write_raw(again.c_str());
  writer_->invalidate();
  handle_resize();  // the size may have changed meanwhile
}

void NcursesTerminal::present(const Screen& screen) {
  if (!active_) return;
  resume_if_continued();
  frame_ = screen.cells();
  frame_valid_ = true;
  cursor_row_ = screen.row();
  cursor_col_ = std::min(screen.col(), Screen::kCols - 1);
  cursor_visible_ = screen.cursor_visible();
  if (too_small_) return;
  draw_frame();
}

void NcursesTerminal::draw_frame() {
  const std::string& bytes = writer_->update(frame_, cursor_row_, cursor_col_, cursor_visible_);
  if (!bytes.empty()) write_raw(bytes);
}

void NcursesTerminal::check_size() {
  const bool small = LINES < Screen::kRows || COLS < Screen::kCols;
  if (small) {
    too_small_ = true;
    show_size_notice();
    return;
  }
  if (too_small_) {
    too_small_ = false;
    writer_->invalidate();
    if (frame_valid_) draw_frame();
  }
}

void NcursesTerminal::show_size_notice() {
  // Curses draws the notice on a terminal it clears first, from the normal
  // attributes it believes stand: the frames went out past it.
  write_raw(normal_);
  clearok(curscr, TRUE);
  erase();
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, 0, 0, size_notice(COLS, LINES).c_str(), COLS);
  if (LINES > 1) mvwaddnstr(stdscr, 1, 0, "Enlarge the terminal window (Esc still works).", COLS);
  if (LINES > 2 && !resize_command_.empty()) {
    mvwaddnstr(stdscr, 2, 0, ("Or leave with Esc and run: " + resize_command_).c_str(), COLS);
  }
  writer_->invalidate();
  curs_set(0);
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesTerminal::handle_resize() {
  struct winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    resize_term(ws.ws_row, ws.ws_col);
  }
  if (asked_to_resize_ && grown_rows_ == 0 && (LINES != start_rows_ || COLS != start_cols_)) {
    grown_rows_ = LINES;
    grown_cols_ = COLS;
  }
  // Whatever the terminal kept of the old picture is wrong now: clear and
  // draw everything again.
  writer_->invalidate();
  const bool was_small = too_small_;
  check_size();
  if (!too_small_ && !was_small && frame_valid_) draw_frame();
}

std::optional<InputEvent> NcursesTerminal::poll(Clock::TimePoint deadline) {
  using std::chrono::steady_clock;
  for (;;) {
    if (auto e = decoder_.next()) {
      if (!too_small_ || passes_while_small(*e)) return e;
      continue;
    }
    if (stop_request::raised() || !active_) return std::nullopt;
    resume_if_continued();
    if (g_resize) {
      g_resize = 0;
      handle_resize();
      continue;
    }
    const auto now = steady_clock::now();
    auto until = deadline;
    if (decoder_.pending()) until = std::min(until, last_byte_ + decoder_.quiet_limit());
    if (now >= until) {
      if (decoder_.pending() && now - last_byte_ >= decoder_.quiet_limit()) {
        decoder_.timeout(std::chrono::duration_cast<std::chrono::milliseconds>(now - last_byte_));
        continue;
      }
      if (now >= deadline) return std::nullopt;
    }
    int timeout_ms = -1;
    if (until != Clock::TimePoint::max()) {
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
      timeout_ms = static_cast<int>(std::clamp<int64_t>(ms, 0, INT_MAX));
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_wake[0], POLLIN, 0}};
    const int ready = ::poll(fds, g_wake[0] >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (g_wake[0] >= 0 && (fds[1].revents & POLLIN)) {
      char drain[64];
      while (read(g_wake[0], drain, sizeof drain) > 0) {
      }
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t bytes[512];
      const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
      if (n > 0) {
        for (ssize_t i = 0; i < n; ++i) decoder_.feed(bytes[i]);
        last_byte_ = steady_clock::now();
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        // The terminal went away (end of input, or EIO after a hangup):
        // the program is to end as on SIGHUP.
        stop_request::raise();
        return std::nullopt;
      }
    }
  }
}

void NcursesTerminal::set_mouse_reporting(bool on) {
  if (!active_ || !mouse_available_ || on == mouse_on_) return;
  write_raw(on ? kMouseOn : kMouseOff);
  mouse_on_ = on;
}

void NcursesTerminal::bell() {
  if (!active_) return;
  if (tone_changed_) {
    // A plain bell sounds as the console's default, not as the last tone.
    write_raw(kToneDefaults);
    tone_changed_ = false;
  }
  beep();
}

void NcursesTerminal::tone(int hz, int milliseconds) {
  if (!active_) return;
  if (!plays_tones_) {
    bell();
    return;
  }
  if (hz < 20 || milliseconds <= 0) return;  // silence for the duration
  char sequence[64];
  // The console refuses durations of two seconds or more.
  std::snprintf(sequence, sizeof sequence, "\033[10;%d]\033[11;%d]\a", std::min(hz, 32767),
                std::min(milliseconds, 1999));
  write_raw(sequence);
  tone_changed_ = true;
}

}  // namespace varn
