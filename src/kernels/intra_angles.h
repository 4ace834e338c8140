// The directions of the angular intra modes (8.4.4.2.6).
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "records/intra_mode.h"

namespace rizid {

// A mode's tilt is how many modes it lies from the nearer axis; the diagonals have the largest.
inline constexpr int kDiagonalTilt = 8;

// The magnitudes of intraPredAngle (Table 8-5) and invAngle (Table 8-6), by tilt.
inline constexpr std::array kAngleOfTilt = {0, 2, 5, 9, 13, 17, 21, 26, 32};
inline constexpr std::array kInverseAngleOfTilt = {0, 4096, 1638, 910, 630, 482, 390, 315, 256};

// Negative for the modes between the axes, which read both sides of the block.
constexpr int signed_tilt(int mode) {
  return mode < kIntraDiagonal ? kIntraHorizontal - mode : mode - kIntraVertical;
}

// The vertical and the horizontal mode with a positive angle, then those with a negative one.
constexpr std::array<int, 4> modes_of_tilt(int tilt) {
  return {kIntraVertical + tilt, kIntraHorizontal - tilt, kIntraVertical - tilt,
          kIntraHorizontal + tilt};
}

constexpr int angle_of_signed_tilt(int tilt) {
  return tilt < 0 ? -kAngleOfTilt[-tilt] : kAngleOfTilt[tilt];
}

constexpr int intra_pred_angle(int mode) { return angle_of_signed_tilt(signed_tilt(mode)); }

// Neither planar, DC, an axis nor a diagonal: a mode that interpolates between reference samples.
constexpr bool is_fractional_angle(int mode) { return mode > kIntraDc && mode % 8 != 2; }

// How many samples before the corner a negative angle reads.
constexpr int projected_count(int size, int tilt) { return (size * kAngleOfTilt[tilt] - 1) >> 5; }

// The sample of the other side that a negative angle puts `distance` places before the corner, for
// the angle's invAngle or for its tilt.
constexpr int projected_index_by_inverse(int inverse_angle, int distance) {
  return ((distance * inverse_angle + 128) >> 8) - 1;
}
constexpr int projected_index(int tilt, int distance) {
  return projected_index_by_inverse(kInverseAngleOfTilt[tilt], distance);
}

// Extends `main` backwards as far as a block with this signed tilt reads it.
template <int kSize, int kTilt>
inline void extend_main_side(uint8_t* main, const uint8_t* other) {
  if constexpr (kTilt < 0) {
    constexpr int kCount = projected_count(kSize, -kTilt);
    // Unrolled, so that every index is a constant.
    [&]<int... kBefore>(std::integer_sequence<int, kBefore...>) {
      ((main[-2 - kBefore] = other[projected_index(-kTilt, kBefore + 1)]), ...);
    }
    (std::make_integer_sequence<int, kCount>{});
  }
}

// The same for a tilt known only at run time.
inline void extend_main_side(uint8_t* main, const uint8_t* other, int size, int tilt) {
  if (tilt >= 0) return;
  // The tables are read before the loop: a store of a byte may alias them, so that each step would
  // read them again.
  const int count = projected_count(size, -tilt);
  const int inverse_angle = kInverseAngleOfTilt[-tilt];
  for (int distance = 1; distance <= count; ++distance) {
    main[-1 - distance] = other[projected_index_by_inverse(inverse_angle, distance)];
  }
}

}  // namespace rizid
