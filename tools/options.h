// The command line.
#pragma once

#include <rizid/rizid.h>

#include <cstdint>
#include <optional>
#include <string>

namespace rizid::host {

// As in the standard's Annex E.
struct ColourOptions {
  static constexpr uint32_t kUnspecified = 2;

  uint32_t primaries = kUnspecified;
  uint32_t transfer = kUnspecified;
  uint32_t matrix = kUnspecified;
  bool full_range = false;

  bool is_given() const { return *this != ColourOptions{}; }
  bool operator==(const ColourOptions&) const = default;
};

// The defaults are the library's, except for the GOP pattern and the level.
struct Options {
  std::string input;
  std::string output;
  std::string match;  // the stream to continue, if any

  int32_t i_qp = 28;
  int32_t p_qp = 29;
  int32_t b_qp = 30;
  uint32_t bitrate = 0;  // bits per second
  uint32_t max_bitrate = 0;

  std::string gop_pattern = "IBBPBBPBBPBBPBB";
  int32_t idr_interval_ms = 3000;
  bool b_pyramid = false;

  int32_t speed_level = 0;
  int32_t threads = 0;
  bool wavefront = true;

  bool sao = false;
  bool deblocking = true;
  bool scaling_lists = false;
  uint32_t ctu_size = 64;
  uint32_t min_cu_size = 8;
  uint32_t max_tu_size = 32;
  uint32_t min_tu_size = 4;

  uint8_t level_idc = kLevelAuto;
  bool high_tier = true;
  ColourOptions colour;
};

// Gives nothing when it has answered --help or --version; throws a std::runtime_error for a bad
// option.
std::optional<Options> parse_options(int argc, const char* const* argv);

}  // namespace rizid::host
