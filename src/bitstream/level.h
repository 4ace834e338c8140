// The limits of tiers and levels (A.4), and what the encoder derives from them.
#pragma once

#include <cstdint>

#include "records/encoder_config.h"

namespace rizid {

// What a stream asks of a decoder.
struct LevelDemands {
  int width = 0;
  int height = 0;
  float frame_rate = 0;
  uint32_t bitrate = 0;  // with both rates 0 nothing bounds the stream: the highest level
  uint32_t max_bitrate = 0;
  int tile_columns = 0;
  int tile_rows = 0;
};

// The lowest level that meets `demands` in the configured profile and tier, or 0 unless the
// configured level is kDeriveLevel.
int derive_level_idc(const EncoderConfig& config, const LevelDemands& demands);

bool is_known_level(int level_idc);

// In bits per second; 0 for an unknown level.
uint32_t level_max_bitrate(int level_idc, bool high_tier);

// MaxDpbSize for coded pictures of the given size; 6 for an unknown level.
int level_max_dpb_size(int level_idc, int width, int height);

// No level allows a longer side: the square root of 8 * MaxLumaPs.
inline constexpr int kMaxLevelPictureSide = 16888;

// The smallest tile of the Main profile (A.3.2).
inline constexpr int kMinTileWidth = 256;
inline constexpr int kMinTileHeight = 64;

// How many tile rows, a slice each, a picture has without wavefront coding. The configured level
// must be the one in effect, not kDeriveLevel.
int derive_default_tile_rows(const EncoderConfig& config);

}  // namespace rizid
