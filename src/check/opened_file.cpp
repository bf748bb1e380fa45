#include "check/opened_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/files/file_io.h"

namespace varn::check {

OpenedFile OpenedFile::open(const CheckedFile& file) {
  OpenedFile f;
  if (file.access.empty()) {
    f.state_ = State::unreachable;
    return f;
  }
  auto opened = file_io::open(file.access, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (!opened) {
    f.error_ = opened.status().os_error();
    struct stat st {};
    if (f.error_ == ENOENT) {
      f.state_ = State::missing;
    } else if (f.error_ == ELOOP && ::lstat(file.access.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      f.state_ = State::link;
    } else {
      f.state_ = State::unreadable;
    }
    return f;
  }
  struct stat st {};
  if (::fstat(opened->get(), &st) != 0) {
    f.error_ = errno;
    f.state_ = State::unreadable;
    return f;
  }
  f.type_ = st.st_mode & S_IFMT;
  if (!S_ISREG(st.st_mode)) {
    f.state_ = State::not_regular;
    return f;
  }
  f.fd_ = std::move(*opened);
  f.size_ = static_cast<uint64_t>(st.st_size);
  f.state_ = State::regular;
  return f;
}

std::filesystem::path OpenedFile::path() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

std::string OpenedFile::refusal(std::string_view what) const {
  const std::string in_place = std::string(" in the place of ") + std::string(what);
  switch (state_) {
    case State::link: return "a symbolic link" + in_place + ": the stations refuse it";
    case State::not_regular: {
      const char* thing = type_ == S_IFDIR    ? "a directory"
                          : type_ == S_IFIFO  ? "a FIFO"
                          : type_ == S_IFSOCK ? "a socket"
                                              : "a device";
      return thing + in_place + ": the stations cannot use it";
    }
    case State::unreachable: return std::string(what) + " is not read: its directory is not followed";
    case State::unreadable: return std::string(what) + " cannot be read (" + std::strerror(error_) + ")";
    default: return std::string(what) + " is missing";
  }
}

std::string with_host_path(std::string text, const OpenedFile& opened, const CheckedFile& file) {
  for (const std::string& from : {opened.path().string(), file.access.string()}) {
    if (from.empty() || (opened.fd() < 0 && from == opened.path().string())) continue;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      const size_t end = at + from.size();
      if (end < text.size() && text[end] >= '0' && text[end] <= '9') {  // another descriptor
        at = end;
        continue;
      }
      text.replace(at, from.size(), file.host.string());
      at += file.host.string().size();
    }
  }
  return text;
}

}  // namespace varn::check
