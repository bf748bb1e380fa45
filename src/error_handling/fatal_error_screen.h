// SHOW_ERR: the error screen of a fatal run-time error. Shows the message in
// a box over rows 5 to 12, sounds the alarm, appends one line to the error
// log VARNERR.TXT in the current directory, waits up to 60 seconds for a key,
// puts back the rows under the box and the colour setting, and breaks to the
// recovery point of the main routine.
//
// The log line, ended by CR LF:
//   "Date: MM/DD/YY Time: HH:MM:SS ** Error: " + message
// The line is kept in the error report too, for stderr once the terminal
// is given back. The log is emptied first when it holds more than 32000 bytes. Writing it is
// best effort: a log that cannot be created, opened or written changes
// nothing else, and row 10 says "Creating Error File" or "Appending Error
// to File" only once the line was written.
#pragma once

#include <string>
#include <string_view>

namespace varn {

class Platform;
class Theme;
struct ErrorReport;

// The error row: kShownPrefix + the message, cut to kShownWidth.
inline constexpr std::string_view kShownPrefix = "Error: ";
inline constexpr size_t kShownWidth = 74;

// SHOW_ERR. Throws Break (with an empty message: the screen has shown it). shown, when
// given, is what the error row shows in place of the message (a shorter
// form that fits); the log has the message.
// The line logged is kept in report.error_line.
[[noreturn]] void show_fatal_error(Platform& platform, const Theme& theme, ErrorReport& report,
                                   const std::string& message, const std::string& shown = {});

}  // namespace varn
