#include "error_handling/printer_failure_prompt.h"

#include "error_handling/quit.h"
#include "platform/platform.h"
#include "platform/values/ascii_text.h"
#include "session/subsystems.h"
#include "widgets/form.h"

namespace varn {

namespace {

constexpr Rect kRow0{0, 0, 0, 79};
constexpr size_t kFileWidth = 60;

// Asks for the file name and sends printer output there.
void printer_to_file(Platform& p) {
  std::string tfile(kFileWidth, ' ');
  p.screen.set_cursor_visible(true);
  p.screen.say(0, 0, "Filename - ");
  std::vector<FormField> fields{{.row = 0, .col = 11, .value = &tfile, .variable = "TFILE"}};
  const std::string blanks = tfile;
  // Escape abandons the edit: the variable keeps its blanks.
  int last = read_form(p.screen, p.keyboard, fields, "PRINT_ERROR", p.status_indicators);
  std::string name(trim_blanks(last == key::kEscape ? blanks : tfile));
  // The file is opened from inside this procedure: its open error must reach
  // OPEN_ERROR and the error screen rather than end as a second error.
  ErrorDispatch::Reentry reentry(p.errors);
  if (name.empty()) p.printer.back_to_port();  // no name: printer output goes to the port
  else p.printer.redirect_to_file(name);       // ".PRN" added there when it has no extension
}

}  // namespace

bool ask_after_printer_failure(Platform& p, const Subsystems& subsystems, const std::string& name,
                               int line) {
  Screen& screen = p.screen;
  Printer& printer = p.printer;
  Routine routine(p.routines, "PRINT_ERROR");

  printer.set_device_printer(false);
  printer.set_console(true);
  screen.clear(kRow0);
  screen.say(0, 0,
             "Proc " + name + " line " + std::to_string(line) +
                 "  Press <I>gnore, <R>etry, <B>REAK, F<ile>, <Q>uit...");

  for (;;) {
    int code = p.keyboard.inkey(std::nullopt);
    // Keys without a character (arrows, function keys) are not answers.
    if (code < 0 || code > 255) continue;
    switch (ascii_upper(code)) {
      case 'I':
      case 'R':
        screen.clear(kRow0);
        printer.set_console(false);
        printer.set_device_printer(true);
        return ascii_upper(code) == 'R';
      case 'F':
        screen.clear(kRow0);
        printer_to_file(p);
        screen.clear(kRow0);
        printer.set_device_printer(true);
        printer.set_console(false);
        return true;
      case 'B':
        screen.clear(kRow0);
        printer.back_to_port();
        printer.set_device_printer(false);
        printer.set_console(true);
        throw Break{};
      case 'Q':
        printer.back_to_port();
        printer.set_device_printer(false);
        printer.set_console(true);
        screen.set_cursor_visible(true);
        screen.set_colour("W+/N");
        subsystems.mouse_off();
        throw Quit{};
      default: break;
    }
  }
}

}  // namespace varn
