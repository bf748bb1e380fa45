// The suite's 22 modules and VARN.DAT, the suite configuration file in the
// root of the current drive that keeps each module's directory setting
// (E_VARNMENU ... E_VARNLOG) between runs, as every program of the suite
// reads it. VARN.DAT is a memory-variable file (files/variable_file.h);
// reading takes the directory settings it names (names matched without
// regard to case), keeps other entries whose name begins with "E_" as extra
// settings, and ignores the rest; a damaged entry ends the reading, the
// entries before it count and the defaults stand for the rest.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/errors/status.h"
#include "platform/files/variable_file.h"

namespace varn {

inline constexpr int kSuiteModules = 22;
inline constexpr std::string_view kModuleFileName = "VARN.DAT";

struct SuiteModuleEntry {
  const char* title;
  const char* setting;  // the directory setting's name
  const char* default_directory;
};
// Modules 1 to 22 in menu order (index 0 is module 1).
const std::array<SuiteModuleEntry, kSuiteModules>& suite_modules();

// A name as VARN.DAT entries are matched: up to the first blank, at most 10
// characters, in capitals.
std::string variable_name(std::string_view stored);

// A text entry of VARN.DAT.
MemoryVariable text_variable(const char* name, std::string value);

// What VARN.DAT's bytes hold: each module's directory setting (the default
// where the file names none) and the other "E_" settings, read up to the
// first damaged entry; damage is the corruption found (bytes shorter than
// one entry header included), ok when there is none.
struct ModuleFileContents {
  std::array<MemoryVariable, kSuiteModules> settings;
  std::map<std::string, MemoryVariable> extras;
  Status damage;
};
ModuleFileContents decode_module_file(std::span<const uint8_t> bytes);

// Returns true iff name picks the module with this setting and directory,
// as the suite's tools take a module on their command line: its setting
// (E_VARNPOS), the setting without E_ (VARNPOS) or the last component of its
// directory, without regard to case.
bool module_named(std::string_view name, std::string_view setting, std::string_view directory);

}  // namespace varn
