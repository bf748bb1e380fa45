// Whole writes at an offset for the table engine's files: a pwrite that goes
// on after a partial write or a signal, so a record or a memo block is never
// left half written without a failure to show for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "platform/errors/result.h"

namespace varn::db {

// Writes all of bytes to fd at offset. An io_error naming file when the
// system refuses (ENOSPC when it writes nothing without saying why).
Status pwrite_all(int fd, std::string_view bytes, uint64_t offset, const std::filesystem::path& file);

}  // namespace varn::db
