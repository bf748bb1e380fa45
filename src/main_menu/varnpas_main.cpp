#include "main_menu/varnpas_main.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>

#include "error_handling/error_procedures.h"
#include "main_menu/command_line.h"
#include "main_menu/main_routine.h"
#include "main_menu/program.h"
#include "main_menu/subsystems.h"
#include "passwords/setting_passwords.h"
#include "platform/clock/system_clock.h"
#include "platform/files/installed_files.h"
#include "platform/platform.h"
#include "platform/settings/settings.h"
#include "platform/terminal/escaped_text.h"
#include "platform/terminal/ncurses_terminal.h"
#include "platform/tone/terminal_tone_sink.h"

extern char** environ;

namespace varn {

namespace {

// Messages may quote text from outside (a settings line, a file name):
// its control bytes are shown escaped, never sent to the terminal.
void say_on_stderr(const std::string& message) {
  std::fprintf(stderr, "varnpas: %s\n", escape_controls(message).c_str());
}

}  // namespace

int run_varnpas(int argc, char** argv) {
  // Apart from --help and --version, the command line's arguments (up to
  // four, as the suite starts its modules) mean nothing to this program.
  if (const std::optional<std::string> answer = command_line_answer(argc, argv)) {
    std::fputs(answer->c_str(), stdout);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  std::setlocale(LC_ALL, "");
  // A closed pipe and the file-size limit come back as write errors of the
  // call that met them, not as signals that end the program.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::error_code ignored;
  const std::filesystem::path start_directory = std::filesystem::current_path(ignored);
  Result<Settings> settings = load_settings(start_directory, environ);
  forget_password_variables();
  if (!settings) {
    say_on_stderr(settings.status().message());
    return 1;
  }
  if (Status st = check_setting_passwords(*settings); !st) {
    say_on_stderr(st.message());
    return 1;
  }

  Result<std::unique_ptr<NcursesTerminal>> started = NcursesTerminal::start();
  if (!started) {
    say_on_stderr(started.status().message());
    return 1;
  }
  NcursesTerminal& terminal = **started;
  SystemClock clock;
  std::unique_ptr<TerminalToneSink> tones = make_tone_sink(settings->tone, terminal, clock);

  std::string message;
  std::string error_line;
  int status = 0;
  {
    Platform platform(terminal, clock, *tones, std::move(*settings));
    Program program(platform);
    program.session.installed_data = installed_data_directory();
    wire_subsystems(program);
    register_error_procedures(program.platform, program.theme, program.error_report,
                              program.subsystems);
    try {
      run_program(program);
      message = program.error_report.break_message;
      error_line = program.error_report.error_line;
    } catch (const std::exception& e) {
      // A fault of the program itself, not a run-time error of the suite's
      // files: the terminal is given back and the fault named.
      message = std::string("internal error: ") + e.what();
      status = 1;
    }
  }
  terminal.restore();
  if (!error_line.empty()) say_on_stderr(error_line);
  if (!message.empty()) say_on_stderr(message);
  return status;
}

}  // namespace varn
