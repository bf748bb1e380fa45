/*
 * Builds the program's settings from an optional file in the start directory and from environment
 * variables, and can wipe the password variables afterwards. Both sources are first gathered as
 * raw text in one map under canonical key names, so a later value replaces an earlier one whatever
 * its spelling. Only the values left in the map are then checked and stored by apply(), and the
 * first error ends the load. Wiping must come after loading, because it destroys the values that
 * loading reads from the process environment.
 */
#include "platform/settings/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/files/file_io.h"
#include "platform/screen/cp437.h"

// POSIX leaves it to the program to declare this variable. Only forget_password_variables() uses
// it; load_settings() works on the array it is handed.
extern char** environ;

namespace varn {
namespace {

constexpr const char* kIniName = "VARNPAS.INI";
constexpr std::string_view kEnvPrefix = "VARNPAS_";
// The scrambled form of a password must fit the password table's field.
constexpr size_t kLongestPassword = 7;
// The demonstration records' name goes into a field of 30 characters.
constexpr size_t kLongestUser = 30;

// Changes ASCII letters only, whatever the locale, so the bytes of a multi-byte UTF-8 character
// pass through intact.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The result is a view into text and lives no longer than it does. Counting "\r" as blank lets
// files with CR LF line ends read the same.
std::string_view trim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Selects the check that apply() makes and the field it stores to.
enum class Kind { drive, password, user, text, tone, on_off, monochrome };

struct Key {
  const char* name;
  Kind kind;
};

// Names must be in lower case, because they are compared with input that lower() has already
// converted. Drive letter keys are not listed; canonical_key() recognises them by their form.
constexpr Key kKeys[] = {
    {"drive", Kind::drive},
    {"master_password", Kind::password},
    {"sample_user", Kind::user},
    {"sample_password_1", Kind::password},
    {"sample_password_2", Kind::password},
    {"tone", Kind::tone},
    {"mouse", Kind::on_off},
    {"monochrome", Kind::monochrome},
    {"printer", Kind::text},
};

// The canonical name of a key ("drive.C" for any spelling of a drive letter
// key), or "" when there is no such setting.
std::string canonical_key(std::string_view key) {
  const std::string name = lower(key);
  for (const Key& k : kKeys)
    if (name == k.name) return name;
  // Seven characters are "drive." and one letter: "Drive.c" gives "drive.C", while "drive.1" and
  // "drive.cd" give "".
  if (name.size() == 7 && name.starts_with("drive.") && name[6] >= 'a' && name[6] <= 'z')
    return std::string("drive.") + static_cast<char>(name[6] - 'a' + 'A');
  return {};
}

// The key an environment variable name (after VARNPAS_) stands for.
std::string key_of_variable(std::string_view name) {
  // The variable form has an underscore where the file has a dot: "DRIVE_c" becomes "drive.c" and
  // then "drive.C". The letter is checked by canonical_key().
  if (name.size() == 7 && lower(name).starts_with("drive_"))
    return canonical_key(std::string("drive.") + name[6]);
  for (const Key& k : kKeys)
    if (lower(name) == k.name) return k.name;
  return {};
}

// Expects a name that canonical_key() or key_of_variable() returned; any other text would also be
// taken for a drive.
Kind kind_of(const std::string& key) {
  for (const Key& k : kKeys)
    if (key == k.name) return k.kind;
  return Kind::drive;  // drive.C ...
}

// A value not yet checked. The source travels with it because errors in the value are found only
// after both sources have been read.
struct Raw {
  std::string value;
  std::string source;  // "VARNPAS.INI line 4" or "VARNPAS_TONE"
};

Status setting_error(const std::string& key, const std::string& problem) {
  return Status::invalid("setting " + key + ": " + problem);
}

Status unreadable(int error) {
  return Status::invalid(std::string(kIniName) + ": cannot be read (" + std::strerror(error) + ")");
}

Status read_ini(const std::filesystem::path& file, std::map<std::string, Raw>& raw) {
  auto opened = file_io::open_for_reading(file);
  // The file is optional: without it the map stays as it was and the defaults or the environment
  // decide.
  if (!opened && opened.status().is_not_found()) return Status::ok();
  const int refused = opened ? 0 : opened.status().os_error();
  if (refused == EISDIR || refused == EINVAL) return Status::invalid(std::string(kIniName) + ": not a file");
  if (!opened) return unreadable(refused);
  auto bytes = file_io::read_whole(opened->get(), file);
  if (!bytes) return unreadable(bytes.status().os_error());
  // A view into the bytes just read, which live until the function returns; whatever goes into the
  // map is copied to strings.
  const std::string_view all(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  // Lines as getline takes them: ended by '\n', the last one by the end of
  // the file when it has no '\n' of its own.
  size_t start = 0;
  for (int number = 1; start < all.size(); ++number) {
    // find() gives npos, the largest size_t, when no '\n' is left, and min() turns that into the
    // end of the text. For "a=1\nb=2" the ends are 3 and 7; start then becomes 8, past the size of
    // 7, and the loop stops.
    const size_t end = std::min(all.find('\n', start), all.size());
    std::string_view text = all.substr(start, end - start);
    start = end + 1;
    // A UTF-8 byte order mark would otherwise become part of the first key, or hide a '#' that
    // opens the file.
    if (number == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = trim(text);
    if (text.empty() || text.front() == '#') continue;
    const std::string where = std::string(kIniName) + " line " + std::to_string(number);
    // The line is never quoted back: it may hold a password.
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos)
      return Status::invalid(where + ": not a \"key = value\" line");
    // The first '=' divides the line, so later ones belong to the value: "printer = a=b" gives
    // "a=b". A '#' after the key does not start a comment either.
    const std::string_view key = trim(text.substr(0, equals));
    const std::string name = canonical_key(key);
    if (name.empty()) return Status::invalid(where + ": unknown setting \"" + std::string(key) + "\"");
    // When a key is given twice the later line wins, and its line number is the one an error will
    // name.
    raw[name] = {std::string(trim(text.substr(equals + 1))), where};
  }
  return Status::ok();
}

Status read_environment(char** environ_, std::map<std::string, Raw>& raw) {
  for (char** entry = environ_; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    // The prefix must be in upper case as written, while key_of_variable() accepts the rest in any
    // case.
    if (!text.starts_with(kEnvPrefix)) continue;
    const size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view variable = text.substr(0, equals);
    const std::string name = key_of_variable(variable.substr(kEnvPrefix.size()));
    // An unknown name under the prefix stops the load, so a misspelled variable is reported
    // instead of being ignored.
    if (name.empty()) return Status::invalid(std::string(variable) + ": unknown setting");
    raw[name] = {std::string(trim(text.substr(equals + 1))), std::string(variable)};
  }
  return Status::ok();
}

// A password or name as the program holds it (settings.h).
Result<std::string> program_text(const std::string& key, const std::string& value) {
  Result<std::string> text = typed_text_from_utf8(value);
  if (!text) return setting_error(key, text.status().message());
  return text;
}

}  // namespace

Result<std::string> typed_text_from_utf8(std::string_view utf8) {
  // This check has to come before the conversion, which passes control characters through as bytes
  // that could no longer be told from glyphs.
  for (unsigned char c : utf8)
    if (c < 0x20 || c == 0x7F) return Status::invalid("holds a control character");
  std::optional<std::string> text = cp437_from_utf8_exact(utf8);
  if (!text) return Status::invalid("holds a character that code page 437 lacks");
  // Some printable characters have a glyph below 0x20 in the code page: U+263A, the smiley,
  // converts to byte 1 and is refused here.
  for (unsigned char c : *text)
    if (c < 0x20) return Status::invalid("holds a character that cannot be typed");
  return *text;
}

namespace {

// Checks one value and stores it; the message never holds a password.
Status apply(Settings& s, const std::string& key, const std::string& raw_value,
             const std::filesystem::path& start_directory) {
  const Kind kind = kind_of(key);
  std::string value = raw_value;
  // Conversion comes before the length checks, so the limits count characters of the code page:
  // "é" is two bytes in UTF-8 but counts as one.
  if (kind == Kind::password || kind == Kind::user) {
    Result<std::string> text = program_text(key, raw_value);
    if (!text) return text.status();
    value = std::move(*text);
  }
  const std::string choice = lower(value);
  switch (kind) {
    case Kind::drive: {
      if (value.empty()) return setting_error(key, "empty");
      std::filesystem::path dir(value);
      // A relative path is taken from the start directory, not from the process's working
      // directory. lexically_normal() then tidies the text of the path without resolving symbolic
      // links.
      if (dir.is_relative()) dir = start_directory / dir;
      dir = dir.lexically_normal();
      std::error_code ec;
      // With the error_code form a failed look-up throws nothing and counts as not being a
      // directory.
      if (!std::filesystem::is_directory(dir, ec))
        return setting_error(key, "not a directory: " + dir.string());
      if (key == "drive")
        s.drive = dir;
      else
        s.drive_letters[key.back()] = dir;
      return Status::ok();
    }
    case Kind::password: {
      if (value.empty()) return setting_error(key, "empty");
      if (value.size() > kLongestPassword)
        return setting_error(key, "longer than " + std::to_string(kLongestPassword) + " characters");
      (key == "master_password"     ? s.master_password
       : key == "sample_password_1" ? s.sample_password_1
                                    : s.sample_password_2) = value;
      return Status::ok();
    }
    case Kind::user:
      if (value.empty()) return setting_error(key, "empty");
      if (value.size() > kLongestUser)
        return setting_error(key, "longer than " + std::to_string(kLongestUser) + " characters");
      s.sample_user = value;
      return Status::ok();
    case Kind::text:
      if (value.empty()) return setting_error(key, "empty");
      // The kind stands for one field here, as on_off does for the mouse; a second key of either
      // kind would need a test on the key, as the passwords have.
      s.printer = value;
      return Status::ok();
    case Kind::tone:
      // Comparison uses the lower-case copy, so "Bell" is accepted, while the message quotes the
      // value as it was written.
      if (choice == "console") s.tone = Settings::ToneMode::console;
      else if (choice == "bell") s.tone = Settings::ToneMode::bell;
      else if (choice == "off") s.tone = Settings::ToneMode::off;
      else return setting_error(key, "\"" + value + "\" is not console, bell or off");
      return Status::ok();
    case Kind::on_off:
      if (choice == "on") s.mouse = true;
      else if (choice == "off") s.mouse = false;
      else return setting_error(key, "\"" + value + "\" is not on or off");
      return Status::ok();
    case Kind::monochrome:
      if (choice == "auto") s.monochrome = Settings::Monochrome::automatic;
      else if (choice == "on") s.monochrome = Settings::Monochrome::on;
      else if (choice == "off") s.monochrome = Settings::Monochrome::off;
      else return setting_error(key, "\"" + value + "\" is not auto, on or off");
      return Status::ok();
  }
  return Status::ok();
}

}  // namespace

Result<Settings> load_settings(const std::filesystem::path& start_directory, char** environ_) {
  // The environment is read after the file, so its values win.
  std::map<std::string, Raw> raw;
  if (Status st = read_ini(start_directory / kIniName, raw); !st) return st;
  if (Status st = read_environment(environ_, raw); !st) return st;

  Settings settings;
  // The default when no "drive" key is given; a "drive" entry in the map replaces it.
  settings.drive = start_directory.lexically_normal();
  // The map is sorted by key, so with several bad values the first one by name is reported, not
  // the first in the file: "drive" comes before "tone".
  for (const auto& [key, entry] : raw) {
    if (Status st = apply(settings, key, entry.value, start_directory); !st)
      return Status::invalid(st.message() + " (" + entry.source + ")");
  }
  return settings;
}

void forget_password_variables() {
  // Names are collected first and removed after the loop, because unsetenv() may rearrange the
  // array being walked.
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text = *entry;
    const size_t equals = text.find('=');
    if (!text.starts_with(kEnvPrefix) || equals == std::string_view::npos) continue;
    // Uses the same look-up as loading, so every spelling of a password variable that loading
    // accepts is found here too.
    const std::string key = key_of_variable(text.substr(kEnvPrefix.size(), equals - kEnvPrefix.size()));
    if (key.empty() || kind_of(key) != Kind::password) continue;
    names.emplace_back(text.substr(0, equals));
    // The value's bytes in place: the strings the process started with are
    // what /proc/PID/environ shows.
    std::memset(*entry + equals + 1, 0, text.size() - equals - 1);
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

}  // namespace varn
