/*
 * Looks for the document in two places, the second by host path, and opens the first one found.
 */
#include "help/manual_file.h"

#include <system_error>

namespace varn {

std::optional<int> open_manual(Program& program, const std::string& document) {
  Platform& p = program.platform;
  if (p.paths.exists(document)) return p.files.open(document, LowFiles::read_only);
  if (program.installed_data.empty()) return std::nullopt;
  const std::filesystem::path installed = program.installed_data / document;
  // With an error code a failed look-up does not throw; it counts as absent.
  std::error_code error;
  if (!std::filesystem::is_regular_file(installed, error)) return std::nullopt;
  return p.files.open_host(installed, LowFiles::read_only);
}

}  // namespace varn
