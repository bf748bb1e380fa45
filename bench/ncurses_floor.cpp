// The floor the terminal benchmarks measure varnpas against: a plain
// ncursesw program that does the least a full-screen program must. It takes
// the terminal (newterm, raw, no echo, 16 colour pairs), draws one 80x25
// screen (a double frame, a title, 23 rows of text in two colours, a
// highlighted row) and waits for a key. Each key but Escape repaints the
// whole screen: every row's text moves on by one and the highlight goes to
// the next row, so every cell of the 80x25 screen changes. Escape ends it.
//
// Run on a pseudo-terminal by bench/startup_bench (the start, to its first
// screen) and bench/browse_bench (a key, to the repainted screen's last
// byte).
#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

namespace {

constexpr int kRows = 25;
constexpr int kCols = 80;

void draw(int step) {
  attrset(COLOR_PAIR(1));
  mvaddwstr(0, 0, L"\u2554");
  for (int c = 1; c < kCols - 1; ++c) addwstr(L"\u2550");
  addwstr(L"\u2557");
  mvaddwstr(0, 30, L" NCURSES FLOOR ");
  for (int r = 1; r < kRows - 1; ++r) {
    const bool current = r == 1 + step % (kRows - 2);
    attrset(COLOR_PAIR(1));
    mvaddwstr(r, 0, L"\u2551");
    attrset(COLOR_PAIR(current ? 3 : 2));
    wchar_t text[kCols];
    std::swprintf(text, kCols - 1, L" ROW %2d  RECORD %09d  %-50ls", r, step + r,
                  (step + r) % 2 ? L"FIRST NAME, LAST NAME" : L"SECOND NAME, OTHER NAME");
    addnwstr(text, kCols - 2);
    attrset(COLOR_PAIR(1));
    mvaddwstr(r, kCols - 1, L"\u2551");
  }
  attrset(COLOR_PAIR(4));
  wchar_t status[kCols + 1];
  std::swprintf(status, kCols + 1, L" Step %9d %-66ls", step, L"");
  // The bottom-right cell is written with the array form, which never
  // scrolls.
  mvaddnwstr(kRows - 1, 0, status, kCols - 1);
  cchar_t last;
  setcchar(&last, L" ", A_NORMAL, 4, nullptr);
  mvadd_wchnstr(kRows - 1, kCols - 1, &last, 1);
  refresh();
}

}  // namespace

int main() {
  std::setlocale(LC_ALL, "");
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return 1;
  set_term(screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);
  curs_set(0);
  if (has_colors() && start_color() == OK) {
    init_pair(1, COLOR_WHITE, COLOR_BLUE);
    init_pair(2, COLOR_YELLOW, COLOR_BLUE);
    init_pair(3, COLOR_BLUE, COLOR_WHITE);
    init_pair(4, COLOR_BLACK, COLOR_CYAN);
  }
  int step = 0;
  draw(step);
  for (;;) {
    const int key = getch();
    if (key == 27 || key == ERR) break;
    draw(++step);
  }
  curs_set(1);
  endwin();
  delscreen(screen);
  return 0;
}
