// Suite: the suite as varnpas finds it: the settings (VARNPAS.INI in the
// start directory and VARNPAS_* variables, --drive over both), the DOS path
// mapping, and the module directories VARN.DAT names (its defaults where it
// names none, or where it is damaged, as varnpas takes them).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "check/finding.h"
#include "check/options.h"
#include "check/suite_directory.h"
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
  // The directories the checks read, each opened once (the drive's root
  // first, \VARN\, the modules'), one for each DOS name.
  std::vector<std::unique_ptr<SuiteDirectory>> directories;

  // The directory of this DOS name ("\VARNPOS\"), nullptr when it is none
  // of those opened.
  const SuiteDirectory* directory(std::string_view dos_directory) const;
  // A DOS file name in one of those directories, with its host path and
  // the path that reaches it through the directory (empty when the
  // directory is not there or not followed).
  CheckedFile file(const std::string& dos_name) const;
};

// Loads the settings and finds VARN.DAT. invalid (the message says why)
// when the settings make no sense, the drive is no directory, there is no
// VARN.DAT, or a --module names no module: the checker cannot run.
// Findings about VARN.DAT itself go to findings.
Result<Suite> open_suite(const Options& options, const std::filesystem::path& start_directory,
                         char** environment, Findings& findings);

}  // namespace varn::check
