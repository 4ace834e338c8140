/*
 * Holds the table of level limits and picks from it the lowest level that covers a stream's
 * demands. Each demand is searched for on its own, and derive_level_idc takes the highest result,
 * so that one level meets them all. The remaining functions look up a single level by its idc and
 * have a fixed answer for one that the table lacks.
 */
#include "bitstream/level.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace rizid {
namespace {

struct Level {
  int idc;
  uint32_t max_luma_ps;
  uint32_t max_luma_sr;
  std::array<uint32_t, 2> max_br;  // Main and High tier, in 1000 bits per second
  int max_tile_columns;
  int max_tile_rows;
};

// The standard has no High tier below level 4; there it gets level 4's bit rate.
constexpr std::array<Level, 13> kLevels{{
    {30, 36'864, 552'960, {128, 30'000}, 1, 1},
    {60, 122'880, 3'686'400, {1'500, 30'000}, 1, 1},
    {63, 245'760, 7'372'800, {3'000, 30'000}, 1, 1},
    {90, 552'960, 16'588'800, {6'000, 30'000}, 2, 2},
    {93, 983'040, 33'177'600, {10'000, 30'000}, 3, 3},
    {120, 2'228'224, 66'846'720, {12'000, 30'000}, 5, 5},
    {123, 2'228'224, 133'693'440, {20'000, 50'000}, 5, 5},
    {150, 8'912'896, 267'386'880, {25'000, 100'000}, 10, 11},
    {153, 8'912'896, 534'773'760, {40'000, 160'000}, 10, 11},
    {156, 8'912'896, 1'069'547'520, {60'000, 240'000}, 10, 11},
    {180, 35'651'584, 1'069'547'520, {60'000, 240'000}, 20, 22},
    {183, 35'651'584, 2'139'095'040, {120'000, 480'000}, 20, 22},
    {186, 35'651'584, 4'278'190'080, {240'000, 800'000}, 20, 22},
}};

const Level* find_level(int level_idc) {
  for (const Level& level : kLevels) {
    if (level.idc == level_idc) return &level;
  }
  return nullptr;
}

// The lowest level whose `limit` covers `demand` or, failing that, is as high as limits get.
template <class Limit>
int lowest_level_for(double demand, Limit limit) {
  // Works because no limit falls from one row to the next. The second test keeps the pointer
  // inside the table: 30 tile columns stop at 180, the first level with the top limit of 20, not
  // at 186.
  const Level* level = kLevels.data();
  while (limit(*level) < demand && limit(*level) < limit(kLevels.back())) ++level;
  return level->idc;
}

float rounded(float value) { return std::trunc(value + 0.5f); }

float luma_samples(const LevelDemands& demands) {
  return static_cast<float>(int64_t{demands.width} * demands.height);
}

int level_for_picture_size(const LevelDemands& demands) {
  const auto longer_side = static_cast<float>(std::max(demands.width, demands.height));
  // A side may be no longer than the square root of 8 * max_luma_ps, so a long side asks for side
  // * side / 8 samples. 4096x200 has 819'200 samples, which level 93 covers, but its width asks
  // for 2'097'152 and so for level 120.
  const float size = std::max(luma_samples(demands), rounded(0.125f * longer_side * longer_side));
  return lowest_level_for(size, [](const Level& level) { return level.max_luma_ps; });
}

int level_for_sample_rate(const LevelDemands& demands) {
  const float rate = rounded(luma_samples(demands) * demands.frame_rate);
  return lowest_level_for(rate, [](const Level& level) { return level.max_luma_sr; });
}

int level_for_bitrate(const LevelDemands& demands, bool high_tier) {
  const uint32_t rate = std::max(demands.bitrate, demands.max_bitrate);
  if (rate == 0) return kLevels.back().idc;
  return lowest_level_for(
      rate, [=](const Level& level) { return level_max_bitrate(level.idc, high_tier); });
}

int level_for_tiles(const LevelDemands& demands) {
  const auto columns = [](const Level& level) { return level.max_tile_columns; };
  const auto rows = [](const Level& level) { return level.max_tile_rows; };
  return std::max(lowest_level_for(demands.tile_columns, columns),
                  lowest_level_for(demands.tile_rows, rows));
}

}  // namespace

int derive_level_idc(const EncoderConfig& config, const LevelDemands& demands) {
  if (config.level_idc != kDeriveLevel) return 0;
  // Under other profiles the sample rate has no say in the level.
  const bool limits_sample_rate = config.profile_idc == 1 || config.profile_idc == 2;
  return std::max({level_for_picture_size(demands),
                   limits_sample_rate ? level_for_sample_rate(demands) : 0,
                   level_for_bitrate(demands, config.high_tier), level_for_tiles(demands)});
}

bool is_known_level(int level_idc) { return find_level(level_idc) != nullptr; }

uint32_t level_max_bitrate(int level_idc, bool high_tier) {
  const Level* level = find_level(level_idc);
  // The flag is the index: 0 for Main, 1 for High. The largest product, 800'000'000, fits 32 bits.
  return level ? 1000 * level->max_br[high_tier] : 0;
}

int level_max_dpb_size(int level_idc, int width, int height) {
  const Level* level = find_level(level_idc);
  // At level 120 a quarter is 557'056: 1280x720 with 921'600 samples lies within two quarters and
  // gets 12, 1920x1080 exceeds three and gets 6.
  const int64_t quarter = level ? level->max_luma_ps / 4 : 0;
  const int64_t size = int64_t{width} * height;
  if (size <= quarter) return 16;
  if (size <= 2 * quarter) return 12;
  if (size <= 3 * quarter) return 8;
  return 6;
}

int derive_default_tile_rows(const EncoderConfig& config) {
  const Level* level = find_level(config.level_idc);
  if (!level || config.width < kMinTileWidth) return 1;
  const int height = config.aligned_height();
  const int rows = height >= 2048 ? kMaxSlices : height >= 720 ? 4 : 1;
  // A height of 1080 asks for 4 rows, but level 93 allows 3.
  return std::min(rows, level->max_tile_rows);
}

}  // namespace rizid
