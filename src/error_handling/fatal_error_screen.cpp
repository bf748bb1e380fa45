#include "error_handling/fatal_error_screen.h"

#include <chrono>

#include "platform/platform.h"
#include "session/error_report.h"
#include "session/theme.h"

namespace varn {

namespace {

constexpr const char* kLogName = "VARNERR.TXT";
constexpr int64_t kLogLimit = 32000;
constexpr Rect kBox{5, 1, 12, 78};
constexpr Rect kUnderBox{5, 0, 12, 79};

// Appends the log line, then says on row 10 what was done: a log that
// could not be created, opened or written (refused, a full disk) changes
// nothing and is not claimed. An oversized log is said to be erased as it
// is emptied, before it is written again.
void append_log(Platform& p, ErrorReport& report, const std::string& message) {
  LowFiles& files = p.files;
  const bool existed = p.paths.exists(kLogName);
  bool erased = false;
  int handle;
  if (!existed) {
    handle = files.create(kLogName);
  } else {
    handle = files.open(kLogName, LowFiles::read_write);
    int64_t size = handle >= 0 ? files.seek(handle, 0, LowFiles::from_end) : 0;
    if (size > kLogLimit) {
      // Said over the append it replaces, whose end stays on the row.
      p.screen.say(10, 3, "Appending Error to File: VARNERR.TXT");
      p.screen.say(10, 3, "VARNERR.TXT too large! Erasing!!!");
      files.close(handle);
      handle = files.create(kLogName);
      erased = true;
      p.tone.tone(123, 1);
      p.keyboard.inkey(std::chrono::seconds(2));
    }
  }
  LocalTime now = p.clock.local();
  report.error_line = "Date: " + now.date.text() + " Time: " + now.text() + " ** Error: " + message;
  if (handle < 0) return;
  const std::string line = report.error_line + "\r\n";
  const bool written = files.write(handle, line) == static_cast<int64_t>(line.size());
  files.close(handle);
  if (!written || erased) return;
  p.screen.say(
      10, 3, existed ? "Appending Error to File: VARNERR.TXT" : "Creating Error File: VARNERR.TXT");
}

}  // namespace

void show_fatal_error(Platform& p, const Theme& theme, ErrorReport& report,
                      const std::string& message, const std::string& shown) {
  Screen& screen = p.screen;
  Routine routine(p.routines, "SHOW_ERR");

  Screen::Saved under_box = screen.save(kUnderBox);
  ColourSetting colour = screen.colour();

  p.printer.back_to_port();
  p.printer.set_console(true);
  p.printer.set_device_printer(false);

  theme.colour(theme.colours.RBLINK);
  screen.clear(kBox);
  screen.frame(kBox, FrameStyle::double_line);
  theme.colour(theme.colours.CYAN);
  screen.say(6, 3, "*** An unrecoverable error has occurred! ***");
  theme.colour(theme.colours.WHITE);
  screen.say(7, 3, "Consult your programmer or consultant!");
  screen.say(8, 3, "When reporting errors, be sure to include all the following information:");
  screen.say(
      9, 3, (std::string(kShownPrefix) + (shown.empty() ? message : shown)).substr(0, kShownWidth));

  for (int hz : {2880, 1440, 3220, 4110}) p.tone.tone(hz, 1);

  append_log(p, report, message);

  theme.colour(theme.colours.YELLOW);
  screen.say(11, 3, "Press any key to continue... <BREAK>");
  p.keyboard.discard_typeahead();
  p.keyboard.inkey(std::chrono::seconds(60));

  screen.set_cursor_visible(true);
  screen.restore(under_box);
  screen.set_colour(colour);
  throw Break{};
}

}  // namespace varn
