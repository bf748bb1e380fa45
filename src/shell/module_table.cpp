#include "shell/module_table.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/platform.h"

namespace varn {

namespace {

constexpr std::string_view kFileName = "VARN.DAT";
// VARN.DAT holds 22 short texts; a file larger than this is not one, and
// what lies beyond is not read (its entries then run past the end).
constexpr size_t kMaxBytes = size_t{16} << 20;

MemoryVariable text_setting(const char* name, std::string value) {
  MemoryVariable v;
  v.name = name;
  v.value = std::move(value);
  v.type = 'C';
  return v;
}

bool known_type(char type) { return type == 'C' || type == 'N' || type == 'D' || type == 'L'; }

// Hands an open error on VARN.DAT to OPEN_ERROR. Returns true iff its
// answer asks for another try.
bool open_error(Platform& p, const char* model, int os_error) {
  RuntimeError e;
  e.kind = ErrorKind::open;
  e.description = "open error";
  e.model = model;
  e.file = p.paths.full_name(kFileName);
  e.os_error = os_error;
  return answered_true(p.errors.raise(e));
}

// Reads the file whole (up to kMaxBytes). Returns 0, or the errno of the
// failed call.
}  // namespace

int ModuleTable::read_file_bytes(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  // Not blocking: a FIFO or a device in VARN.DAT's place must not hang the
  // start; it is refused as DOS refuses to read a device as a file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return EACCES;
  }
  int error = 0;
  std::vector<uint8_t> block(64 * 1024);
  while (bytes.size() < kMaxBytes) {
    const ssize_t n = ::read(fd, block.data(), std::min(block.size(), kMaxBytes - bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block.begin(), block.begin() + n);
  }
  ::close(fd);
  return error;
}

namespace {

// Puts bytes in place of the file at path through a file of its own in the
// same directory, renamed over the old one. A file that is read only (no
// write permission for anyone, whoever runs the program, as the DOS
// attribute is) or that the program may not write refuses, as creating it
// anew would. Returns 0, or the errno of the failed step.
int replace_file(const std::filesystem::path& link_or_file, const std::vector<uint8_t>& bytes) {
  // A VARN.DAT that is a symbolic link (to a shared copy) stays one: the
  // file it names is the one replaced.
  std::filesystem::path path = link_or_file;
  std::error_code ec;
  if (std::filesystem::is_symlink(link_or_file, ec)) {
    const std::filesystem::path target = std::filesystem::canonical(link_or_file, ec);
    if (!ec) path = target;
  }
  mode_t mode;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if ((st.st_mode & 0222) == 0) return EACCES;
    if (::access(path.c_str(), W_OK) != 0) return errno;
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }

  std::string temp = (path.parent_path() / "VARN.DAT.XXXXXX").string();
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return errno;
  int error = 0;
  size_t done = 0;
  while (error == 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno != EINTR) error = errno;
      continue;
    }
    done += static_cast<size_t>(n);
  }
  if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temp.c_str());
  return error;
}

}  // namespace

std::string variable_name(std::string_view stored) {
  std::string name;
  for (char c : stored) {
    if (c == '\0' || c == ' ' || name.size() == 10) break;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return name;
}

// Module k stands at k - 1 here and in the arrays filled from this table, so a row inserted in the
// middle renumbers those after it. Setting names must be in capitals and at most 10 characters
// long to match what variable_name yields.
const std::array<ModuleTable::Module, ModuleTable::kModules>& ModuleTable::modules() {
  static constexpr std::array<Module, kModules> kTable{{
      {"VARN Menu", "E_VARNMENU", "\\VARN\\"},
      {"Inventory, Purchasing, Receiving", "E_VARNINV", "\\VARNINV\\"},
      {"POS, Point of Sale", "E_VARNPOS", "\\VARNPOS\\"},
      {"Time & Billing", "E_VARNTB", "\\VARNTB\\"},
      {"AR, Accounts Receivable", "E_VARNAR", "\\VARNAR\\"},
      {"AP, Accounts Payable", "E_VARNAP", "\\VARNAP\\"},
      {"GL, General Ledger", "E_VARNGL", "\\VARNGL\\"},
      {"Look Up VARN Databases", "E_VARNLU", "\\VARNLU\\"},
      {"Payroll", "E_VARNPAY", "\\VARNPAY\\"},
      {"Quotes", "E_VARNQUO", "\\VARNQUO\\"},
      {"Back Orders", "E_VARNBO", "\\VARNBO\\"},
      {"MRP, Materials Requirement Planning", "E_VARNMRP", "\\VARNMRP\\"},
      {"Price Books, Lists", "E_VARNPB", "\\VARNPB\\"},
      {"Bar Codes", "E_VARNBAR", "\\VARNBAR\\"},
      {"Index", "E_VARNX", "\\VARNX\\"},
      {"End of Period, Physical Inventory", "E_VARNEOP", "\\VARNEOP\\"},
      {"Smart Reports & Routines", "E_VARNRPT", "\\VARNRPT\\"},
      {"Graphic Reports", "E_VARNGR", "\\VARNGR\\"},
      {"Sales Contacts", "E_VARNCON", "\\VARNCON\\"},
      {"Membership", "E_VARNMEM", "\\VARNMEM\\"},
      {"Order Entry", "E_VARNORD", "\\VARNORD\\"},
      {"Shipping Log", "E_VARNLOG", "\\VARNLOG\\"},
  }};
  return kTable;
}

void ModuleTable::build_and_load(Platform& platform) {
  titles_.clear();
  extras_.clear();
  for (int i = 0; i < kModules; ++i) {
    ARRTEMP2_[i] = modules()[i].title;
    titles_.push_back(ARRTEMP2_[i]);
    settings_[i] = text_setting(modules()[i].setting, modules()[i].default_directory);
  }
  if (platform.paths.exists(kFileName)) {
    read_file(platform);
  } else {
    write_file(platform);
  }
  for (int i = 0; i < kModules; ++i) ARRTEMP3_[i] = settings_[i].value;
}

void ModuleTable::store_directory(Platform& platform, int k, const std::string& directory) {
  ARRTEMP3_[k - 1] = directory;
  settings_[k - 1] = text_setting(modules()[k - 1].setting, directory);
  write_file(platform);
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

Result<ModuleTable::Contents> ModuleTable::decode_file(std::span<const uint8_t> bytes) {
  Contents contents;
  for (int i = 0; i < kModules; ++i) {
    contents.settings[i] = text_setting(modules()[i].setting, modules()[i].default_directory);
  }
  if (bytes.size() < 32) return Status::corruption("shorter than one entry", std::string(kFileName));
  Result<std::vector<MemoryVariable>> decoded = decode_variables(bytes);
  if (!decoded) return decoded.status();
  for (MemoryVariable& v : *decoded) {
    // Entries of a type this program cannot write back have no effect.
    if (!known_type(v.type)) continue;
    v.name = variable_name(v.name);
    bool directory_setting = false;
    for (int i = 0; i < kModules; ++i) {
      if (v.name == modules()[i].setting) {
        contents.settings[i] = v;
        directory_setting = true;
        break;
      }
    }
    if (!directory_setting && v.name.rfind("E_", 0) == 0) contents.extras[v.name] = v;
  }
  return contents;
}

void ModuleTable::read_file(Platform& platform) {
  const std::filesystem::path path = platform.paths.host(kFileName);
  std::vector<uint8_t> bytes;
  for (;;) {
    const int error = read_file_bytes(path, bytes);
    if (error == 0) break;
    if (!open_error(platform, "FOPEN", error)) return;
  }
  // A damaged file gives nothing: the defaults stand and the file stays as
  // it is until an install rewrites it.
  Result<Contents> contents = decode_file(bytes);
  if (!contents) return;
  settings_ = contents->settings;
  extras_ = std::move(contents->extras);
}

void ModuleTable::write_file(Platform& platform) {
  const std::vector<uint8_t> bytes = encode_variables(settings_to_write());
  const std::filesystem::path path = platform.paths.host(kFileName);
  for (;;) {
    const int error = replace_file(path, bytes);
    if (error == 0) return;
    if (!open_error(platform, "FCREATE", error)) return;
  }
}

}  // namespace varn
