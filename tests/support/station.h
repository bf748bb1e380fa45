// Station: a forked child process that plays another station of the network
// against the same files. The child runs a function and talks to the test
// through two pipes, a line at a time, so the test synchronises on messages
// and never on sleeps.
//
//   Station s([&](StationLink& link) {
//     ... open the table, lock a record ...
//     link.report("locked");
//     link.receive();          // wait for the test's go-ahead
//     return 0;                // the child's exit status
//   });
//   ASSERT_EQ(s.read_line(), "locked");
//   s.send("go");
//   EXPECT_EQ(s.wait(), 0);
//
// The child ends with _exit: it runs no destructors of the test's objects
// (temporary directories stay for the parent to remove) and no test
// assertions; it reports failures through its messages and exit status.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace varn::testing {

class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  // The next line without its '\n'; nullopt at the end of the stream.
  std::optional<std::string> next() {
    for (;;) {
      const size_t nl = buffer_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      char chunk[4096];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
};

inline bool write_line(int fd, const std::string& line) {
  const std::string bytes = line + "\n";
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// The child's end of the two pipes.
class StationLink {
 public:
  StationLink(int to_parent, int from_parent) : to_parent_(to_parent), from_parent_(from_parent) {}
  void report(const std::string& line) { write_line(to_parent_, line); }
  std::optional<std::string> receive() { return from_parent_.next(); }

 private:
  int to_parent_;
  LineReader from_parent_;
};

class Station {
 public:
  explicit Station(const std::function<int(StationLink&)>& body) {
    int up[2], down[2];
    if (::pipe(up) != 0 || ::pipe(down) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
      ::close(up[0]);
      ::close(down[1]);
      StationLink link(up[1], down[0]);
      int status = 111;
      try {
        status = body(link);
      } catch (const std::exception& e) {
        link.report(std::string("exception: ") + e.what());
        status = 112;
      } catch (...) {
        status = 113;
      }
      ::_exit(status);
    }
    ::close(up[1]);
    ::close(down[0]);
    from_child_ = up[0];
    to_child_ = down[1];
    reader_.emplace(from_child_);
  }
  ~Station() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    ::close(from_child_);
    ::close(to_child_);
  }
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  std::optional<std::string> read_line() { return reader_->next(); }
  void send(const std::string& line) { write_line(to_child_, line); }
  void kill(int signal) { ::kill(pid_, signal); }
  // The child's exit status, or 128 + signal when a signal ended it.
  int wait() {
    if (reaped_) return status_;
    int raw = 0;
    while (::waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
    reaped_ = true;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return status_;
  }

 private:
  pid_t pid_ = -1;
  int from_child_ = -1, to_child_ = -1;
  std::optional<LineReader> reader_;
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace varn::testing
