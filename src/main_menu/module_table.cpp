#include "main_menu/module_table.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/files/shared_variable_file.h"
#include "platform/platform.h"

namespace varn {

namespace {

constexpr std::string_view kFileName = kModuleFileName;
constexpr std::string_view kBackupName = "VARN.BAK";

// Hands an open error on VARN.DAT to the error policy. Returns true iff
// its answer asks for another try.
bool open_error(Platform& p, const char* model, const Status& failure) {
  const bool backup = std::filesystem::path(failure.file()).filename() == kBackupName;
  return p.errors
      .raise(RuntimeError::open_error(model, p.paths.full_name(backup ? kBackupName : kFileName),
                                      failure.os_error()))
      .retries();
}

}  // namespace

void ModuleTable::build_and_load(Platform& platform) {
  titles_.clear();
  for (int i = 0; i < kModules; ++i) {
    module_titles_[i] = modules()[i].title;
    titles_.push_back(module_titles_[i]);
  }
  take_settings({});
  read_file(platform);
  for (int i = 0; i < kModules; ++i) module_directories_[i] = settings_[i].value;
}

void ModuleTable::store_directory(Platform& platform, int k, const std::string& directory) {
  module_directories_[k - 1] = directory;
  const std::filesystem::path path = platform.paths.host(kFileName);
  const std::filesystem::path backup = path.parent_path() / kBackupName;
  const MemoryVariable stored = text_variable(modules()[k - 1].setting, directory);
  for (;;) {
    const Status s = shared_variable_file::update(
        path, platform.paths.drive_root(), [&](const std::optional<std::vector<uint8_t>>& bytes) {
          // The file as it is now, whatever this station read at its start.
          const bool damaged = !take_settings(bytes ? *bytes : std::vector<uint8_t>());
          settings_[k - 1] = stored;
          return shared_variable_file::Change{encode_variables(settings_to_write()),
                                              damaged ? backup : std::filesystem::path()};
        });
    if (s) break;
    if (!open_error(platform, "FCREATE", s)) return;
  }
  for (int i = 0; i < kModules; ++i) module_directories_[i] = settings_[i].value;
}

void ModuleTable::reload_directory(Platform& platform, int k) {
  auto bytes = shared_variable_file::read(platform.paths.host(kFileName), platform.paths.drive_root());
  if (!bytes) return;
  const Contents contents = decode_file(*bytes);
  if (!contents.damage) return;
  settings_[k - 1] = contents.settings[k - 1];
  module_directories_[k - 1] = settings_[k - 1].value;
}

std::vector<MemoryVariable> ModuleTable::settings_to_write() const {
  std::map<std::string, MemoryVariable> all = extras_;
  for (const MemoryVariable& v : settings_) all[v.name] = v;
  std::vector<MemoryVariable> out;
  out.reserve(all.size());
  // std::string orders by unsigned bytes, as the file's order is defined.
  for (auto& [name, v] : all) out.push_back(v);
  return out;
}

bool ModuleTable::take_settings(const std::vector<uint8_t>& bytes) {
  Contents contents = decode_file(bytes);
  settings_ = contents.settings;
  extras_ = std::move(contents.extras);
  // An empty file holds nothing that a backup would keep.
  return contents.damage.is_ok() || bytes.empty();
}

void ModuleTable::read_file(Platform& platform) {
  const std::filesystem::path path = platform.paths.host(kFileName);
  const std::filesystem::path& drive = platform.paths.drive_root();
  for (;;) {
    auto bytes = shared_variable_file::read(path, drive);
    if (bytes) {
      take_settings(*bytes);
      return;
    }
    if (bytes.status().is_not_found()) {
      // The first start writes the defaults, unless another station's
      // first start has just done so: that file is read.
      const Status s =
          shared_variable_file::create(path, drive, encode_variables(settings_to_write()));
      if (s) return;
      if (s.os_error() == EEXIST) continue;
      if (!open_error(platform, "FCREATE", s)) return;
      continue;
    }
    if (!open_error(platform, "FOPEN", bytes.status())) return;
  }
}

}  // namespace varn
