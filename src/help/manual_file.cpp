/*
 * Chooses which copy of the manual to open and gives its handle a single owner, so that it is
 * closed once.
 */
#include "help/manual_file.h"

#include <system_error>
#include <utility>

namespace varn {

ManualFile::~ManualFile() {
  if (handle_ >= 0) files_->close(handle_);
}

// The manual moved from keeps -1, so its destructor closes nothing.
ManualFile::ManualFile(ManualFile&& other) noexcept
    : files_(other.files_), handle_(std::exchange(other.handle_, -1)) {}

std::optional<ManualFile> open_manual(Platform& p, const std::filesystem::path& installed_data,
                                      const std::string& document) {
  // A document that exists here settles the choice even if the open fails; the installed copy is
  // not tried then.
  if (p.paths.exists(document)) return ManualFile(p.files, p.files.open(document, LowFiles::read_only));
  if (installed_data.empty()) return std::nullopt;
  const std::filesystem::path installed = installed_data / document;
  std::error_code error;
  if (!std::filesystem::is_regular_file(installed, error)) return std::nullopt;
  return ManualFile(p.files, p.files.open_host(installed, LowFiles::read_only));
}

}  // namespace varn
