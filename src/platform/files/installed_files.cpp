/*
 * Works out the data directory from the program's path by text alone, without checking that it
 * exists.
 */
#include "platform/files/installed_files.h"

#include <system_error>

#include "build_info.h"

namespace varn {

std::filesystem::path installed_data_directory(const std::filesystem::path& program_path) {
  return (program_path.parent_path() / build_info::kDataFromProgram).lexically_normal();
}

std::filesystem::path installed_data_directory() {
  std::error_code error;
  // With error passed in, a failed read ends in the empty path below instead of an exception.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return installed_data_directory(program);
}

}  // namespace varn
