/*
 * Runs a menu of texts placed on the screen and gives back the number of the one chosen. Each turn
 * of the loop in menu_to() paints all prompts, waits for one key and either moves current or sets
 * result, which ends the loop once it is no longer negative. The cursor is hidden meanwhile and
 * its former state restored at the end.
 */
#include "widgets/prompt_menu.h"

#include <algorithm>

#include "platform/keyboard/key_codes.h"
#include "platform/values/ascii_text.h"

namespace varn {

namespace {

// current counts from 1 and must name an existing prompt, since it indexes the list without a
// check.
void paint(Screen& screen, const std::vector<Prompt>& prompts, int current) {
  for (size_t i = 0; i < prompts.size(); ++i) {
    const Prompt& p = prompts[i];
    Attribute attr = static_cast<int>(i) + 1 == current ? screen.colour().enhanced()
                                                        : screen.colour().standard();
    screen.say_attr(p.row, p.col, p.text, attr);
  }
  const Prompt& p = prompts[current - 1];
  screen.move_cursor(p.row, p.col);
}

}  // namespace

int menu_to(Screen& screen, Keyboard& keyboard, const std::vector<Prompt>& prompts, int initial,
            const std::string& routine, const std::string& variable, Where where) {
  // Leaving here keeps the clamp below from getting an upper bound of 0 under its lower bound of
  // 1.
  if (prompts.empty()) return 0;
  const bool cursor_was_visible = screen.cursor_visible();
  screen.set_cursor_visible(false);
  const int count = static_cast<int>(prompts.size());
  int current = std::clamp(initial, 1, count);
  int result = -1;
  while (result < 0) {
    paint(screen, prompts, current);
    int key;
    {
      WaitScope wait(keyboard, {routine, static_cast<int>(where.line()), variable});
      key = keyboard.read_key();
    }
    switch (key) {
      case key::kUp:
      case key::kLeft: current = std::max(1, current - 1); break;
      case key::kDown:
      case key::kRight: current = std::min(count, current + 1); break;
      case key::kHome: current = 1; break;
      case key::kEnd: current = count; break;
      case key::kEnter: result = current; break;
      case key::kEscape: result = 0; break;
      default:
        if (key >= 32 && key <= 255) {
          // The first prompt that begins with the letter is chosen at once.
          for (int i = 0; i < count; ++i) {
            // With "Save" before "Search", S takes "Save"; the arrows are needed to reach the
            // other.
            const std::string& text = prompts[i].text;
            if (!text.empty() && ascii_upper(text[0]) == static_cast<char>(ascii_upper(key))) {
              current = i + 1;
              result = current;
              break;
            }
          }
        }
        break;
    }
  }
  // A letter changes current after the last paint, so the chosen prompt is highlighted only now.
  paint(screen, prompts, current);
  screen.set_cursor_visible(cursor_was_visible);
  return result;
}

}  // namespace varn
