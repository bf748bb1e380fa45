/*
 * Picks temporaries by name alone, then deletes those TempFile::is_stale confirms, passing over
 * any that cannot be removed.
 */
#include "platform/files/leftovers.h"

#include <string>
#include <system_error>

#include "platform/files/file_io.h"
#include "platform/files/temp_file.h"
#include "platform/values/ascii_text.h"

namespace varn {

bool is_temporary_name(std::string_view name) {
  const std::string n = ascii_upper(name);
  if (n == "VARNPAS.$$$") return true;
  if (n.size() > 4 && n.ends_with(".$$T")) return true;
  constexpr std::string_view kOldRewrite = "VARN.DAT.";
  // Exactly six characters must follow the prefix, 15 in all, so VARN.DAT.BAK stays.
  return n.size() == kOldRewrite.size() + 6 && n.starts_with(kOldRewrite);
}

int remove_stale_leftovers(const std::filesystem::path& directory) {
  int removed = 0;
  std::error_code ec;
  // With ec given, a directory that cannot be opened yields no entries and the result is 0.
  for (const auto& entry : std::filesystem::directory_iterator(directory, ec)) {
    if (!is_temporary_name(entry.path().filename().native())) continue;
    if (TempFile::is_stale(entry.path()) && file_io::remove(entry.path()).is_ok()) ++removed;
  }
  return removed;
}

}  // namespace varn
