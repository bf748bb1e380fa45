#include "user_tool/password_input.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace varn::user_tool {

namespace {

// A password line is short; a longer line is read to its end all the same,
// so that the next line never starts in the middle of it.
constexpr size_t kLongestLine = 4096;

// One line from fd, read a byte at a time so that nothing after the line is
// taken from a pipe another command reads next. nullopt at the end of the
// input before any byte; errno set on a failed read.
std::optional<std::string> read_line(int fd, int& error) {
  std::string line;
  bool any = false;
  for (;;) {
    char c;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      forget(line);
      return std::nullopt;
    }
    if (n == 0) break;
    any = true;
    if (c == '\n') break;
    if (line.size() < kLongestLine) line += c;
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Echo off on the terminal for the life of the object.
class EchoOff {
 public:
  explicit EchoOff(int fd) : fd_(fd) {
    if (::tcgetattr(fd_, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    active_ = ::tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) ::tcsetattr(fd_, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  int fd_;
  termios saved_{};
  bool active_ = false;
};

}  // namespace

void forget(std::string& secret) {
  // volatile, so that the clearing of a text about to be freed is not left out.
  volatile char* bytes = secret.data();
  for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
  secret.clear();
}

Result<std::string> read_password(int fd, FILE* prompts) {
  int error = 0;
  if (!::isatty(fd)) {
    std::optional<std::string> line = read_line(fd, error);
    if (line) return std::move(*line);
    if (error != 0)
      return Status::invalid(std::string("cannot read the password: ") + std::strerror(error));
    return Status::invalid("no password on standard input (one line is read)");
  }
  EchoOff quiet(fd);
  std::fputs("Password: ", prompts);
  std::fflush(prompts);
  std::optional<std::string> first = read_line(fd, error);
  if (!first) return Status::invalid("no password typed");
  std::fputs("Password again: ", prompts);
  std::fflush(prompts);
  std::optional<std::string> second = read_line(fd, error);
  const bool same = second && *second == *first;
  if (second) forget(*second);
  if (!same) {
    forget(*first);
    return Status::invalid("the two passwords typed differ");
  }
  return std::move(*first);
}

}  // namespace varn::user_tool
