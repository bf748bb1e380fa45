#include "platform/printer/printer.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/files/file_io.h"
#include "platform/values/ascii_text.h"

namespace varn {
namespace {

// a in capitals equals b (b is not folded).
bool capitalized_equals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != b[i]) return false;
  return true;
}

// The DOS device names of the printer port: output to them is output to the port.
bool names_the_port(std::string_view name) {
  if (name.ends_with(':')) name.remove_suffix(1);
  for (std::string_view device : {"PRN", "LPT1", "LPT2", "LPT3"})
    if (capitalized_equals(name, device)) return true;
  return false;
}

// Writes as much of pending as it can and takes what it wrote off its
// front; returns why the rest was not written, if any is left.
Status write_all(int fd, const std::filesystem::path& name, std::string& pending) {
  size_t written = 0;
  const Status s = file_io::write_sequential(fd, pending, written, name);
  pending.erase(0, written);
  return s;
}

}  // namespace

Printer::~Printer() { back_to_port(); }

Status Printer::write_to_port(std::string& pending) {
  // Non-blocking, so that a printer that is off line (or a pipe nobody
  // reads) is a failed write for the prompt rather than a hung program.
  // A file of that name may be made for the port, but never under /dev:
  // a missing device is a failure, not a file that quietly takes the output.
  // Outside /dev a symbolic link in the port's place is never followed.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY;
  if (!port_.starts_with("/dev/")) flags |= O_CREAT | O_NOFOLLOW;
  auto opened = file_io::open(port_, flags, 0666);
  if (!opened) return opened.status();
  return write_all(opened->get(), port_, pending);
}

void Printer::print(std::string_view bytes, Where where) {
  std::string pending(bytes);
  while (!pending.empty()) {
    const Status written = to_file() ? write_all(fd_.get(), host_file_, pending) : write_to_port(pending);
    if (pending.empty()) return;
    const RuntimeError error = RuntimeError::printer_error(written.os_error());
    // A retry writes what is still pending again, to wherever printer output
    // goes by now (the prompt may have sent it into a file); a skip drops it.
    if (!errors_.raise(error, where).retries()) return;
  }
}

void Printer::redirect_to_file(std::string_view dos_name, Where where) {
  back_to_port();
  std::string name(trim_blanks(dos_name));
  if (name.empty() || names_the_port(name)) return;
  // A name ending in a backslash names a directory, never a file in it: it
  // gets no extension (which would make a hidden ".PRN" there) and is an
  // open error, as a directory named in full is.
  const bool directory = name.ends_with('\\') || name.ends_with('/');
  const size_t component = name.find_last_of("\\/:");
  if (!directory && name.find('.', component == std::string::npos ? 0 : component + 1) == std::string::npos)
    name += ".PRN";
  for (;;) {
    // A new file, or the file of that name emptied in place; a link or a
    // device planted under the name is an open error, never written.
    auto opened = directory ? Result<OwnedFd>(Status::io_error(name, EISDIR, "not a file"))
                            : file_io::create_or_empty(paths_.host(name), O_WRONLY);
    const int open_errno = opened ? 0 : opened.status().os_error();
    if (opened) {
      fd_ = std::move(*opened);
      host_file_ = paths_.host(name);
      file_name_ = paths_.full_name(name);
      return;
    }
    const RuntimeError error =
        RuntimeError::open_error("SET PRINTER", paths_.full_name(name), open_errno);
    if (!errors_.raise(error, where).retries()) return;  // skipped: the port stays
  }
}

void Printer::back_to_port() {
  fd_.reset();
  host_file_.clear();
  file_name_.clear();
}

}  // namespace varn
