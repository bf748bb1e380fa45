// Printer: printer output and where it goes (the printer port, named by the
// setting "printer", or a file named at the printer prompt), and the switches
// of the output routing: console output on/off, positioned output to the
// screen or to the printer.
//
// A write to the port that fails raises PRINT_ERROR; its answer true writes
// the pending output again (possibly into a file by now), false discards it.
// The port is opened for each print and closed after it, without waiting:
// a printer that is not ready is a failed write. A port path outside /dev
// that does not exist is created as a file; one under /dev never is.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/errors/error_dispatch.h"
#include "platform/files/dos_path.h"
#include "platform/files/owned_fd.h"

namespace varn {

class Printer {
 public:
  Printer(std::string port, const DosPaths& paths, ErrorDispatch& errors)
      : port_(std::move(port)), paths_(paths), errors_(errors) {}
  ~Printer();
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;

  // Sends bytes to the printer (or to the file printer output goes to).
  void print(std::string_view bytes, Where where = Where::current());

  // SET PRINTER TO <file>: printer output goes into the file (created anew;
  // blanks around the name ignored; ".PRN" added when the name has no
  // extension; a name ending in a backslash, or naming a directory, cannot
  // be opened). An open failure raises an open error (model "SET PRINTER",
  // the file's full name); true tries again, false leaves output at the
  // port. An empty name and the DOS names of the port (PRN, LPT1 ...) send
  // output back to the port. SET PRINTER TO: back to the port, closing the file.
  void redirect_to_file(std::string_view dos_name, Where where = Where::current());
  void back_to_port();
  bool to_file() const { return fd_.is_open(); }
  const std::string& file_name() const { return file_name_; }

  // SET CONSOLE, SET DEVICE.
  bool console() const { return console_; }
  void set_console(bool on) { console_ = on; }
  bool device_printer() const { return device_printer_; }
  void set_device_printer(bool on) { device_printer_ = on; }

 private:
  // Writes as much of pending as the port takes and takes that off its
  // front; returns why the rest was not written, if any is left.
  Status write_to_port(std::string& pending);

  std::string port_;
  const DosPaths& paths_;
  ErrorDispatch& errors_;
  OwnedFd fd_;  // the printer file, when output goes to one
  std::filesystem::path host_file_;
  std::string file_name_;
  bool console_ = true;
  bool device_printer_ = false;
};

}  // namespace varn
