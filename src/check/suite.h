// Suite: the suite as varnpas finds it: the settings (VARNPAS.INI in the
// start directory and VARNPAS_* variables, --drive over both), the DOS path
// mapping, and the module directories VARN.DAT names (its defaults where it
// names none, or where it is damaged, as varnpas takes them).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "check/finding.h"
#include "check/options.h"
#include "platform/errors/result.h"
#include "platform/files/dos_path.h"
#include "platform/settings/settings.h"

namespace varn::check {

struct SuiteModule {
  int number = 0;         // 1..22
  std::string setting;    // E_VARNPOS
  std::string directory;  // DOS: \VARNPOS\ (empty when VARN.DAT gave no text)
};

struct Suite {
  Settings settings;
  DosPaths paths{"."};
  std::vector<SuiteModule> modules;  // those selected by --module, else all 22

  // A DOS name with its host path.
  CheckedFile file(const std::string& dos_name) const {
    return {paths.full_name(dos_name), paths.host(dos_name)};
  }
};

// Loads the settings and finds VARN.DAT. invalid (the message says why)
// when the settings make no sense, the drive is no directory, there is no
// VARN.DAT, or a --module names no module: the checker cannot run.
// Findings about VARN.DAT itself go to findings.
Result<Suite> open_suite(const Options& options, const std::filesystem::path& start_directory,
                         char** environment, Findings& findings);

}  // namespace varn::check
