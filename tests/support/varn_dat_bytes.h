// VARN.DAT's bytes for the module table's tests, written here without the
// codec, and a recorder of the open errors the table raises.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "support/error_answers.h"
#include "support/test_bytes.h"

namespace varn::shell_testing {

// One text entry as the file format lays it out, written here without the
// codec: the name NUL-padded to 11 bytes, C3h, four reserved bytes, the
// length plus one (low, high), 14 reserved bytes, the text and a NUL.
inline std::string text_entry(const std::string& name, const std::string& value) {
  std::string header(32, '\0');
  header.replace(0, name.size(), name);
  header[11] = '\xC3';
  testing::put_u16(header, 16, static_cast<uint16_t>(value.size() + 1));
  return header + value + '\0';
}

inline std::string entry_of(const char* name, char type, std::string value_bytes, int low, int high) {
  std::string header(32, '\0');
  header.replace(0, std::string(name).size(), name);
  header[11] = static_cast<char>(type | 0x80);
  header[16] = static_cast<char>(low);
  header[17] = static_cast<char>(high);
  return header + value_bytes;
}

// The file of the first start: the 22 defaults in ascending order of name.
inline std::string default_file(const std::string& pos_directory = "\\VARNPOS\\") {
  const std::pair<const char*, std::string> kSorted[] = {
      {"E_VARNAP", "\\VARNAP\\"},   {"E_VARNAR", "\\VARNAR\\"},     {"E_VARNBAR", "\\VARNBAR\\"},
      {"E_VARNBO", "\\VARNBO\\"},   {"E_VARNCON", "\\VARNCON\\"},   {"E_VARNEOP", "\\VARNEOP\\"},
      {"E_VARNGL", "\\VARNGL\\"},   {"E_VARNGR", "\\VARNGR\\"},     {"E_VARNINV", "\\VARNINV\\"},
      {"E_VARNLOG", "\\VARNLOG\\"}, {"E_VARNLU", "\\VARNLU\\"},     {"E_VARNMEM", "\\VARNMEM\\"},
      {"E_VARNMENU", "\\VARN\\"},   {"E_VARNMRP", "\\VARNMRP\\"},   {"E_VARNORD", "\\VARNORD\\"},
      {"E_VARNPAY", "\\VARNPAY\\"}, {"E_VARNPB", "\\VARNPB\\"},     {"E_VARNPOS", pos_directory},
      {"E_VARNQUO", "\\VARNQUO\\"}, {"E_VARNRPT", "\\VARNRPT\\"},   {"E_VARNTB", "\\VARNTB\\"},
      {"E_VARNX", "\\VARNX\\"},
  };
  std::string file;
  for (const auto& [name, value] : kSorted) file += text_entry(name, value);
  return file + '\x1A';
}

// The names of a file's entries, walking the headers.
inline std::vector<std::string> entry_names(const std::string& file) {
  std::vector<std::string> names;
  size_t at = 0;
  while (at + 32 <= file.size()) {
    names.push_back(file.substr(at, file.find('\0', at) - at));
    const char type = static_cast<char>(file[at + 11] & 0x7F);
    const size_t n = testing::get_u16(file, at + 16);
    at += 32 + (type == 'C' ? n : type == 'L' ? 1 : 8);
  }
  return names;
}

inline std::string text_of(const Value& v) { return is_text(v) ? std::get<std::string>(v) : "<not text>"; }

// Records every open error; with retry, the first is tried again and the
// others skipped, else all are skipped.
struct OpenErrors {
  explicit OpenErrors(Platform& p, bool retry = false) {
    testing::ErrorAnswers::install(p.errors).open = [this, retry](const RuntimeError& e) {
      raised.push_back(e);
      return ErrorReply::retry_if(retry && raised.size() == 1);
    };
  }
  std::vector<RuntimeError> raised;
};

}  // namespace varn::shell_testing
