// The SATDs of the angular intra modes of a block, four modes at a time.
//
// SATD does not change when both blocks are transposed or mirrored. Transposing turns a horizontal
// mode into a vertical one and mirroring turns a negative angle into a positive one, so the four
// modes of one tilt are the same computation on four views of the source and its references. Each
// view gets a lane. The halves of a vector serve the left and the right half of the block.
#pragma once

#include <array>
#include <cstdint>

#include "kernels/simd.h"
#include "records/plane.h"

namespace rizid {

template <int kSize>
class AngularSatd {
 public:
  explicit AngularSatd(ConstPlane source);

  // The sides are those that the prediction kernels take, and need no extension.
  void set_reference(const uint8_t* top, const uint8_t* left);

  // For modes_of_tilt(tilt), from 1 up. Once all four sums exceed `limit`, they may be left short.
  std::array<uint32_t, 4> measure(int tilt, uint32_t limit);

 private:
  static constexpr int kHalf = kSize / 2;

  // One position as the vertical and the horizontal mode see it.
  struct Pair {
    int16_t vertical, horizontal;
  };

  void project(int tilt);
  void prepare_interpolation(int first, int last);
  auto residuals(int x, int y, int angle) const;

  __m128i source_[kSize][kHalf];

  // The references of the views, from the block's first column on.
  Pair plain_[2 * kSize + 1];
  Pair mirrored_[2 * kSize + 1];
  Pair other_side_[kSize];

  // From the references: twice each sample, and the step to the next as `residuals` wants it.
  __m128i doubled_[kHalf + kSize];
  __m128i steps_[kHalf + kSize];
};

}  // namespace rizid
