/*
 * Turns a frame rate into a tick of two 32-bit terms, so that time_scale / num_units_in_tick gives
 * the rate. Very low rates become whole seconds per frame. Others try the customary table, whole
 * rates, multiples of 1000/1001 and at last ten-thousandths, and the first match wins.
 */
#include "bitstream/frame_timing.h"

#include <cmath>
#include <cstdint>

namespace rizid {
namespace {

struct CustomaryRate {
  float rate;
  int num_units_in_tick;
  int time_scale;
};

// A whole rate comes before its 1000/1001 neighbour, and so wins where both are near enough.
constexpr CustomaryRate kCustomaryRates[] = {
    {5, 1, 5},
    {7.5f, 2, 15},
    {10, 1, 10},
    {12, 1, 12},
    {15, 1, 15},
    {18, 1, 18},
    {24, 1, 24},
    {25, 1, 25},
    {30, 1, 30},
    {50, 1, 50},
    {60, 1, 60},
    {23.976f, 1001, 24000},
    {29.97f, 1001, 30000},
    {59.94f, 1001, 60000},
};

// Outside these rates a time scale in ten-thousandths would lose all precision, or overflow.
constexpr float kLowestFractionalRate = 0.01f;
constexpr float kHighestFractionalRate = 429'000;

double rounded(double value) { return std::trunc(value + 0.5); }

TimingInfo timing_of(double num_units_in_tick, double time_scale) {
  // Checked before the casts, since converting a double beyond the range of uint32_t is undefined.
  if (num_units_in_tick > UINT32_MAX || time_scale > UINT32_MAX) return {};
  return {.present_flag = true,
          .num_units_in_tick = static_cast<uint32_t>(num_units_in_tick),
          .time_scale = static_cast<uint32_t>(time_scale)};
}

}  // namespace

TimingInfo timing_from_frame_rate(float frame_rate) {
  // Negated so that NaN is turned away too.
  if (!(frame_rate > 0)) return {};
  const double rate = frame_rate;
  if (frame_rate < kLowestFractionalRate) return timing_of(rounded(1 / rate), 1);

  for (const CustomaryRate& customary : kCustomaryRates) {
    // 23.98 is 0.02 from 24 and misses it, but matches 23.976.
    if (std::abs(rate - customary.rate) <= 0.015f) {
      return timing_of(customary.num_units_in_tick, customary.time_scale);
    }
  }
  const double whole = rounded(rate);
  if (std::abs(whole - rate) < 0.0001 || frame_rate > kHighestFractionalRate) {
    return timing_of(1, whole);
  }
  // 47.952 gives 48 * 1000, hence 1001/48000.
  const double scale_for_1001 = 1000 * rounded(1.001 * rate);
  if (std::abs(scale_for_1001 - 1001 * rate) < 10) return timing_of(1001, scale_for_1001);
  return timing_of(10000, rounded(10000 * frame_rate));
}

}  // namespace rizid
