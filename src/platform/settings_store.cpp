/*
 * Reads and writes single named values, straight through the registry on Windows and through a
 * text file per key elsewhere. There, a read scans the file from its start on every call, and a
 * write rebuilds the whole text with the new value as its last line. Nothing is kept in memory
 * between calls. Failures, running out of memory included, end as an absent value or a dropped
 * write.
 */
#include "platform/settings_store.h"

#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace rizid {
namespace {

bool read_value(const char* key, const char* name, DWORD type, void* data, size_t capacity) {
  DWORD size = static_cast<DWORD>(capacity);
  // `type` restricts what is accepted, so a value of the other type fails like a missing one. So
  // does a string that does not fit `capacity` with its terminator.
  return RegGetValueA(HKEY_CURRENT_USER, key, name, type, nullptr, data, &size) == ERROR_SUCCESS;
}

}  // namespace

std::optional<uint32_t> settings_read_number(const char* key, const char* name) {
  uint32_t value = 0;
  if (!read_value(key, name, RRF_RT_REG_DWORD, &value, sizeof value)) return std::nullopt;
  return value;
}

bool settings_read_string(const char* key, const char* name, std::span<char> buffer) {
  return read_value(key, name, RRF_RT_REG_SZ, buffer.data(), buffer.size());
}

void settings_write_number(const char* key, const char* name, uint32_t value) {
  RegSetKeyValueA(HKEY_CURRENT_USER, key, name, REG_DWORD, &value, sizeof value);
}

}  // namespace rizid

#else

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

namespace rizid {
namespace {

// Empty when the user has no configuration folder.
std::string file_of(const char* key) {
  // The key "Maker\\Product" becomes $HOME/.config/Maker/Product. An empty environment variable
  // counts as unset.
  std::string path = key;
  std::replace(path.begin(), path.end(), '\\', '/');
  const char* const config_home = std::getenv("XDG_CONFIG_HOME");
  if (config_home && *config_home) return config_home + ("/" + path);
  const char* const home = std::getenv("HOME");
  return home && *home ? home + ("/.config/" + path) : "";
}

std::string_view trim(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r";
  // For a text of blanks alone the search gives npos, which min turns into the full length. Below,
  // npos + 1 wraps to 0, so an empty text is safe to pass too.
  text.remove_prefix(std::min(text.find_first_not_of(kBlanks), text.size()));
  return text.substr(0, text.find_last_not_of(kBlanks) + 1);
}

// What `line` assigns to `name`, if it does.
std::optional<std::string_view> assigned_value(std::string_view line, std::string_view name) {
  // The first '=' splits the line, so a value may contain more of them but a name may not.
  const size_t equals = line.find('=');
  if (equals == line.npos || trim(line.substr(0, equals)) != name) return std::nullopt;
  return trim(line.substr(equals + 1));
}

// As it stands in the file; empty when absent.
std::string read_value(const char* key, const char* name) try {
  // An empty path fails to open, and the loop then ends at once. The first line that assigns the
  // name wins.
  std::ifstream file(file_of(key));
  for (std::string line; std::getline(file, line);) {
    if (const auto value = assigned_value(line, name)) return std::string(*value);
  }
  return {};
} catch (const std::bad_alloc&) {
  return {};
}

// In one step, since other encoders may be reading or writing the file.
void replace_file(const std::string& path, std::string_view text) {
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
  // The temporary file lies in the same folder, so that the rename stays within one file system
  // and swaps the file whole. mkstemp puts the final name into this string.
  std::string temporary = path + ".XXXXXX";
  const int file = mkstemp(temporary.data());
  if (file < 0) return;
  const bool written = write(file, text.data(), text.size()) == std::ssize(text);
  const bool closed = close(file) == 0;
  // After a short write or a failed close the old file stays as it was.
  if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
  }
}

}  // namespace

std::optional<uint32_t> settings_read_number(const char* key, const char* name) {
  const std::string text = read_value(key, name);
  const char* const end = text.data() + text.size();
  uint32_t value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be digits: "12x", a quoted string, an empty text and 4294967296 all count
  // as absent.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

bool settings_read_string(const char* key, const char* name, std::span<char> buffer) {
  const std::string text = read_value(key, name);
  // A lone quote would otherwise pass as both the opening and the closing one.
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return false;
  const size_t length = text.size() - 2;
  // "text" in its quotes has 6 characters, so `length` is 4 and the buffer needs 5. A refused
  // string leaves the buffer untouched.
  if (length >= buffer.size()) return false;
  text.copy(buffer.data(), length, 1);
  buffer[length] = '\0';
  return true;
}

void settings_write_number(const char* key, const char* name, uint32_t value) try {
  const std::string path = file_of(key);
  if (path.empty()) return;
  std::string text;
  std::ifstream file(path);
  for (std::string line; std::getline(file, line);) {
    // Only the old value is dropped; other lines, even those that assign nothing, are carried
    // over.
    if (!assigned_value(line, name)) text += line + '\n';
  }
  // A file that is there but could not be read to its end would lose values.
  if (!file.eof() && access(path.c_str(), F_OK) == 0) return;
  replace_file(path, text + name + " = " + std::to_string(value) + '\n');
} catch (const std::bad_alloc&) {
}

}  // namespace rizid

#endif
