// Whole reports into the report parser; a move, press or release it returns
// must lie on a cell counted from 0.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/mouse_report.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (auto report = varn::parse_mouse_report(bytes)) {
    if (report->col < 0 || report->row < 0) std::abort();
  }
  if (size >= 3) {
    if (auto report = varn::parse_x10_mouse(data[0], data[1], data[2])) {
      if (report->col < 0 || report->row < 0) std::abort();
    }
  }
  return 0;
}
