// ModuleTable: the suite's 22 modules, each with a fixed title (ARRTEMP2)
// and a directory (ARRTEMP3), and the 22 directory settings E_VARNMENU ...
// E_VARNLOG that the suite configuration file VARN.DAT in the current
// directory keeps between runs.
//
// VARN.DAT is a memory-variable file (files/variable_file.h) that every
// station of the suite shares (files/shared_variable_file.h: the link rule,
// the locks, the rewrite that keeps owner and group). Reading takes the
// directory settings it names (names matched without regard to case), keeps
// other entries whose name begins with "E_" as extra settings for the next
// rewrite, and passes over the rest (whatever bytes their names hold, a
// first byte 1Ah included); a damaged entry ends the reading, the
// entries before it count and the defaults stand for the rest. A rewrite
// writes every "E_" setting in ascending byte order of its name.
//
// Storing one module's directory locks VARN.DAT, reads it afresh, changes
// that one entry and writes the file, so that two stations installing at
// once both keep their directory; a damaged file is first kept beside it as
// VARN.BAK, so that no entry after the damage is lost.
//
// A file that cannot be opened, a refused link, or a VARN.DAT that cannot
// be rewritten (read only, or a directory in the way), is a run-time open
// error ("FOPEN" for the read, "FCREATE" for the rewrite) handed to
// OPEN_ERROR; its answer true tries again, false skips the read (the
// defaults stand) or the rewrite.
#pragma once

#include <array>
#include <filesystem>
#include <span>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/errors/status.h"
#include "platform/files/variable_file.h"
#include "platform/values/value.h"
#include "suite/module_file.h"

namespace varn {

class Platform;

class ModuleTable {
 public:
  static constexpr int kModules = kSuiteModules;

  using Module = SuiteModuleEntry;
  // Modules 1 to 22 in menu order (index 0 is module 1).
  static const std::array<Module, kModules>& modules() { return suite_modules(); }

  // Build and load: titles, default directories, then VARN.DAT read when it
  // exists and written with the defaults when it does not; the settings are
  // then copied into the directories. Reading never writes the file.
  void build_and_load(Platform& platform);

  // Store a module's directory: sets module k's directory and, in VARN.DAT
  // as it is now, its setting; every directory then is as the file says.
  // Pre: 1 <= k <= 22.
  void store_directory(Platform& platform, int k, const std::string& directory);

  // Reads module k's directory afresh from VARN.DAT (under its shared lock),
  // so that what another station stored since this one read the file is
  // what the module is looked for in. The directory known stays when the
  // file cannot be read now or reads as damaged (a rewrite in progress):
  // no error is raised. Pre: 1 <= k <= 22.
  void reload_directory(Platform& platform, int k);

  // Lookups. Pre: 1 <= k <= 22.
  const std::string& title(int k) const { return module_titles_[k - 1]; }
  // A directory is text, unless VARN.DAT gave its setting another type.
  const Value& directory(int k) const { return module_directories_[k - 1]; }
  const std::vector<std::string>& titles() const { return titles_; }

  // Every "E_" setting, sorted by name: the bytes a rewrite writes.
  std::vector<MemoryVariable> settings_to_write() const;
  // The settings that came from VARN.DAT without being directory settings.
  const std::map<std::string, MemoryVariable>& extra_settings() const { return extras_; }

  // What VARN.DAT's bytes hold (suite/module_file.h).
  using Contents = ModuleFileContents;
  static Contents decode_file(std::span<const uint8_t> bytes) { return decode_module_file(bytes); }

 private:
  void read_file(Platform& platform);
  // Takes the settings bytes hold (see decode_file); false when the bytes
  // are damaged.
  bool take_settings(const std::vector<uint8_t>& bytes);

  // ARRTEMP2_, ARRTEMP3_: each module's title and directory, by number.
  std::array<std::string, kModules> module_titles_;
  std::array<Value, kModules> module_directories_;
  std::vector<std::string> titles_;
  std::array<MemoryVariable, kModules> settings_;
  std::map<std::string, MemoryVariable> extras_;
};

}  // namespace varn
