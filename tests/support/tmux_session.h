// TmuxSession: the built program on a real terminal, for end-to-end tests.
//
// Each session runs a tmux server of its own (a socket name no other test
// uses, no configuration file) with one detached 80x25 pane, in which an
// interactive shell waits at the prompt kPrompt. start() types the program's
// command line into that shell, in the session's working directory and
// environment (LANG=C.UTF-8, TERM=tmux-256color, LINES and COLUMNS unset,
// plus what the test adds), and records its exit status in a file. Keys go
// in through send-keys: by tmux name, as literal text, or as raw bytes (a
// mouse report). What the pane shows is read with capture-pane; waits poll
// it until a text appears or a deadline passes, never for a fixed time. The
// server is killed when the session ends.
//
//   TmuxSession t;                    // a fresh temporary directory as the drive
//   t.start();                        // build/varnpas
//   ASSERT_TRUE(t.wait_for("SELECT VARN MODULE"));
//   t.keys({"Down", "Down", "Enter"});
//   ASSERT_TRUE(t.wait_for("POS, Point of Sale"));
//   t.keys({"Escape"});
//   EXPECT_EQ(t.wait_for_exit(), 0);
//
// Needs the compile definition VARN_BINARY_DIR (the build directory, where
// the program is) and tmux on PATH.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace varn::testing {

class TmuxSession {
 public:
  // The shell's prompt as the pane shows it (PS1 adds one blank after it).
  static constexpr const char* kPrompt = "varn-test$";
  static constexpr std::chrono::milliseconds kPollInterval{20};
  static constexpr std::chrono::milliseconds kDefaultTimeout{10000};

  struct Options {
    // Where the program starts; empty: a temporary directory of the session.
    std::filesystem::path working_directory;
    // "NAME=value" pairs for the program's environment.
    std::vector<std::string> environment;
    int width = 80, height = 25;
  };

  TmuxSession() : TmuxSession(Options{}) {}
  explicit TmuxSession(Options options) : options_(std::move(options)) {
    static std::atomic<int> counter{0};
    socket_ = "varn-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    std::string pattern = (std::filesystem::temp_directory_path() / "varn-tmux-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) own_directory_ = made;
    if (options_.working_directory.empty()) options_.working_directory = own_directory_ / "drive";
    std::filesystem::create_directories(options_.working_directory);

    std::vector<std::string> shell{"env", "-u", "LINES", "-u", "COLUMNS", "-u", "TMUX",
                                   "LANG=C.UTF-8", "TERM=tmux-256color", "ENV=",
                                   std::string("PS1=") + kPrompt + " ", "HOME=" + own_directory_.string()};
    shell.insert(shell.end(), options_.environment.begin(), options_.environment.end());
    shell.insert(shell.end(), {"/bin/sh", "-i"});
    std::string command;
    for (const std::string& word : shell) command += quote(word) + " ";
    tmux({"new-session", "-d", "-s", "varn", "-x", std::to_string(options_.width), "-y",
          std::to_string(options_.height), "-c", options_.working_directory.string(), command});
    socket_path_ = display("#{socket_path}");
    started_ = wait_for(kPrompt);
  }

  ~TmuxSession() {
    tmux({"kill-server"});
    std::error_code ignored;
    // tmux leaves the socket's file behind; the name is this session's own.
    if (!socket_path_.empty()) std::filesystem::remove(socket_path_, ignored);
    std::filesystem::remove_all(own_directory_, ignored);
  }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // True once the pane's shell showed its prompt.
  bool ready() const { return started_; }
  const std::filesystem::path& directory() const { return options_.working_directory; }
  // The program this build made.
  static std::string program() { return std::string(VARN_BINARY_DIR) + "/varnpas"; }

  // Types the command line that runs the program (or another command) with
  // these arguments; its exit status goes to a file for wait_for_exit().
  void start(const std::vector<std::string>& arguments = {}, const std::string& command = program()) {
    std::error_code ignored;
    std::filesystem::remove(exit_file(), ignored);
    std::string line = quote(command);
    for (const std::string& a : arguments) line += " " + quote(a);
    line += "; echo EXIT=$? > " + quote(exit_file().string());
    type(line);
    keys({"Enter"});
  }

  // Keys by tmux name: "Down", "Enter", "Escape", "F1", "C-n", "BSpace" ...
  void keys(std::initializer_list<std::string_view> names) {
    std::vector<std::string> args{"send-keys", "-t", pane()};
    for (std::string_view n : names) args.emplace_back(n);
    tmux(args);
  }
  // Literal text, each character its own key.
  void type(std::string_view text) { tmux({"send-keys", "-t", pane(), "-l", std::string(text)}); }
  // Raw bytes, as a terminal would send them (a mouse report ...).
  void send_bytes(std::string_view bytes) {
    std::vector<std::string> args{"send-keys", "-t", pane(), "-H"};
    for (unsigned char c : bytes) {
      char hex[3];
      std::snprintf(hex, sizeof hex, "%02x", c);
      args.emplace_back(hex);
    }
    tmux(args);
  }

  // What the pane shows: its rows as UTF-8 text, trailing blanks cut.
  std::string screen() const { return tmux({"capture-pane", "-p", "-t", pane()}); }
  // The same with tmux's SGR sequences for colours and attributes.
  std::string screen_with_attributes() const {
    return tmux({"capture-pane", "-p", "-e", "-t", pane()});
  }
  // A tmux format about the pane: "#{cursor_x},#{cursor_y}", "#{alternate_on}" ...
  std::string display(const std::string& format) const {
    std::string out = tmux({"display-message", "-p", "-t", pane(), format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

  // The process id of the command start() ran (the pane shell's child), or
  // 0 when none runs. For signals sent by the test: kill(program_pid(), ...).
  pid_t program_pid() const {
    const std::string shell = display("#{pane_pid}");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    long pid = 0;
    children >> pid;
    return static_cast<pid_t>(pid);
  }

  // What stty says of the pane's terminal modes (" icanon", " echo " ...).
  std::string terminal_modes() const {
    std::string out;
    if (FILE* p = ::popen(("stty -a -F '" + display("#{pane_tty}") + "'").c_str(), "r")) {
      char buffer[512];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
      ::pclose(p);
    }
    return out;
  }

  // Polls the pane until it shows text; false when the timeout passed first.
  bool wait_for(std::string_view text, std::chrono::milliseconds timeout = kDefaultTimeout) const {
    return poll_until([&] { return screen().find(text) != std::string::npos; }, timeout);
  }
  // Polls until the pane no longer shows text.
  bool wait_until_gone(std::string_view text,
                       std::chrono::milliseconds timeout = kDefaultTimeout) const {
    return poll_until([&] { return screen().find(text) == std::string::npos; }, timeout);
  }
  // The started command's exit status, once it ended; nullopt on timeout.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = kDefaultTimeout) const {
    std::optional<int> status;
    poll_until(
        [&] {
          std::ifstream in(exit_file());
          std::string line;
          if (!std::getline(in, line) || line.rfind("EXIT=", 0) != 0) return false;
          status = std::atoi(line.c_str() + 5);
          return true;
        },
        timeout);
    return status;
  }
  // True when the pane's last non-blank row is the shell's prompt again.
  bool at_prompt() const {
    std::string text = screen();
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const size_t start = text.rfind('\n');
    const std::string last = text.substr(start == std::string::npos ? 0 : start + 1);
    return last == kPrompt;
  }

  // Runs tmux on this session's server; returns what it printed.
  std::string tmux(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-L", socket_, "-f", "/dev/null"});
    return run(args);
  }

 private:
  static std::string pane() { return "varn:0.0"; }
  std::filesystem::path exit_file() const { return own_directory_ / "exit-status"; }

  template <typename Condition>
  static bool poll_until(Condition done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(kPollInterval);
    }
  }

  static std::string quote(const std::string& word) {
    std::string out = "'";
    for (char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
  }

  // Runs argv (no shell) and returns its standard output.
  static std::string run(const std::vector<std::string>& argv) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; spawned == 0 && (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
      if (n < 0) {
        if (errno == EINTR) continue;
        break;
      }
      text.append(buffer, static_cast<size_t>(n));
    }
    ::close(out[0]);
    if (spawned == 0) {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }
    return text;
  }

  Options options_;
  std::string socket_;
  std::string socket_path_;
  std::filesystem::path own_directory_;
  bool started_ = false;
};

}  // namespace varn::testing
