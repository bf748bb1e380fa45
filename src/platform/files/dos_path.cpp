#include "platform/files/dos_path.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/files/file_io.h"
#include "platform/values/ascii_text.h"

namespace varn {
namespace {

// DOS letters compare without regard to case; other bytes as they are.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Follows the components of text on top of components.
void walk(std::string_view text, std::vector<std::string>& components) {
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && !is_separator(text[end])) ++end;
    const std::string_view part = text.substr(i, end - i);
    if (part == "..") {
      if (!components.empty()) components.pop_back();  // at the root ".." stays there
    } else if (!part.empty() && part != ".") {
      components.emplace_back(part);
    }
    i = end + 1;
  }
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool entry_exists(const std::filesystem::path& dir, const std::string& name, struct stat& st) {
  return ::lstat((dir / name).c_str(), &st) == 0;
}

// The entry of directory dir that component names, or "" when none does.
// Which entry a name means never depends on how it is spelt: capitals
// first, then small letters, then the first match in byte order. Where
// names differ only in case on a case-sensitive disk, every spelling thus
// opens the same file; on a case-insensitive one (an SMB share), where
// every spelling is found, every station uses the same one, and that
// matters: a network client's kernel keeps byte-range locks per name, so
// a lock taken through "varnpas.cfg" does not stop a station that opened
// "VARNPAS.CFG". The suite's names are in capitals, so one lookup finds
// them; only a miss (a name in other letters on disk, or one that is not
// there at all) costs reading the directory, which answers both other
// rules at once. On a share each call is a round trip to the server.
// The entry of dir that component names, by reading dir: for a name not
// found in capitals.
std::string match_in_listing(const std::filesystem::path& dir, const std::string& component) {
  const std::string small = lower(component);
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return {};
  std::string best;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string_view name = e->d_name;
    if (!equal_ignoring_case(name, component)) continue;
    if (name == small) return small;
    if (best.empty() || name < best) best = name;
  }
  return best;
}

// st gets the entry's lstat where the one lookup found it, else st_mode 0.
std::string match(const std::filesystem::path& dir, const std::string& component, struct stat& st) {
  const std::string capitals = ascii_upper(component);
  if (entry_exists(dir, capitals, st)) return capitals;
  st.st_mode = 0;
  return match_in_listing(dir, component);
}

}  // namespace

DosPaths::DosPaths(std::filesystem::path drive_root, std::map<char, std::filesystem::path> letters,
                   std::string current_directory)
    : drive_root_(std::move(drive_root)), current_directory_(std::move(current_directory)) {
  for (auto& [letter, dir] : letters) letters_[ascii_upper(letter)] = std::move(dir);
}

DosPaths::Parsed DosPaths::parse(std::string_view name) const {
  name = name.substr(0, name.find('\0'));
  Parsed parsed{&drive_root_, 0, {}};
  if (name.size() >= 2 && name[1] == ':' && ascii_upper(name[0]) >= 'A' && ascii_upper(name[0]) <= 'Z') {
    const char letter = ascii_upper(name[0]);
    name.remove_prefix(2);
    if (auto found = letters_.find(letter); found != letters_.end()) {
      parsed.root = &found->second;
      parsed.letter = letter;
    }
  }
  const bool absolute = !name.empty() && is_separator(name.front());
  if (!absolute && parsed.letter == 0) walk(current_directory_, parsed.components);
  walk(name, parsed.components);
  return parsed;
}

std::filesystem::path DosPaths::resolve(const Parsed& parsed, struct stat* last_entry) const {
  struct stat st {};
  auto answer = [&](std::filesystem::path path) {
    if (last_entry != nullptr) *last_entry = st;
    return path;
  };
  if (!parsed.components.empty()) {
    // Where every component is in capitals on disk, as the suite makes them,
    // each would be matched in capitals: one lookup of the whole path finds
    // them all. Where only the last is missing (a file about to be made),
    // one more finds its directory, and the directory is read for it.
    std::filesystem::path capitals = *parsed.root;
    for (const std::string& component : parsed.components) capitals /= ascii_upper(component);
    if (::lstat(capitals.c_str(), &st) == 0) return answer(capitals);
    if (errno == ENOENT && parsed.components.size() > 1) {
      const std::filesystem::path dir = capitals.parent_path();
      if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        st.st_mode = 0;
        const std::string entry = match_in_listing(dir, parsed.components.back());
        return answer(dir / (entry.empty() ? ascii_upper(parsed.components.back()) : entry));
      }
    }
  }
  // One component at a time.
  std::filesystem::path path = *parsed.root;
  st = {};
  bool found = true;
  for (const std::string& component : parsed.components) {
    // Below a component that does not exist nothing can; no need to look.
    std::string entry = found ? match(path, component, st) : std::string();
    if (entry.empty()) {
      found = false;
      st.st_mode = 0;
      entry = ascii_upper(component);
    }
    path /= entry;
  }
  if (last_entry != nullptr) {
    *last_entry = st;
    if (parsed.components.empty()) last_entry->st_mode = 0;
  }
  return path;
}

std::filesystem::path DosPaths::host(std::string_view dos_name) const {
  return resolve(parse(dos_name), nullptr);
}

std::filesystem::path DosPaths::host_directory(std::string_view dos_name) const {
  Parsed parsed = parse(dos_name);
  if (parsed.components.empty()) return resolve(parsed, nullptr).parent_path();
  parsed.components.pop_back();
  return resolve(parsed, nullptr);
}

std::string DosPaths::full_name(std::string_view dos_name) const {
  const Parsed parsed = parse(dos_name);
  std::string text;
  if (parsed.letter != 0) text = {parsed.letter, ':'};
  for (const std::string& component : parsed.components) text += "\\" + ascii_upper(component);
  if (parsed.components.empty()) text += "\\";
  return text;
}

bool DosPaths::exists(std::string_view dos_name) const {
  // The lookup's own lstat answers for a file; a link (followed here, as
  // FILE() follows it) or an entry found by reading the directory is
  // looked at once more.
  struct stat st {};
  const std::filesystem::path path = resolve(parse(dos_name), &st);
  if (S_ISREG(st.st_mode)) return true;
  if (st.st_mode != 0 && !S_ISLNK(st.st_mode)) return false;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DosPaths::erase(std::string_view dos_name) const {
  return file_io::remove(host(dos_name)).is_ok();
}

}  // namespace varn
