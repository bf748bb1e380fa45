// keep_backup: a dated copy of a file beside it before it is changed:
// <name>.<YYYYMMDD-HHMMSS>.BAK, built under a temporary name (O_EXCL, no
// link followed) and given its name only where none stands.
#pragma once

#include <filesystem>

#include "platform/errors/result.h"

namespace varn::check {

// The backup's path, or why none could be made (the file is then left as it is).
Result<std::filesystem::path> keep_backup(const std::filesystem::path& file);

}  // namespace varn::check
