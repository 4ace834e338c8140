// The current user's settings: named numbers and strings under a key such as "Maker\\Product".
//
// On Windows they are DWORD and string values in the registry's current-user hive. Elsewhere the
// key is the path of a text file below $XDG_CONFIG_HOME (default ~/.config), a value on each line:
//
//   Some Number = 1
//   Some String = "text"
//
// Nothing here fails: a value that cannot be read, or has the other type, counts as absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace rizid {

std::optional<uint32_t> settings_read_number(const char* key, const char* name);

// Writes the string and its terminator. False when it is absent or too long for `buffer`.
bool settings_read_string(const char* key, const char* name, std::span<char> buffer);

// Creates the key if need be, and leaves its other values alone.
void settings_write_number(const char* key, const char* name, uint32_t value);

}  // namespace rizid
