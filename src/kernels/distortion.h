// Measures of how far two blocks of 8-bit samples differ. They read nothing outside the blocks.
//
// The dispatchers by width serve the widths of prediction blocks (4, 8, 12, 16, 24, 32, 48, 64).
// Their tables hold a kernel for each of those widths and nothing else: another width fails an
// assertion, and where assertions are off, one below 64 finds a null kernel, never that of another
// width. Heights are even and at most 64; builds with assertions check that they are even.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "records/plane.h"

namespace rizid {

// Sum of absolute differences

uint32_t sad_wxh(ConstPlane a, ConstPlane b, int w, int h);

// Against (a + b + 1) >> 1.
uint32_t sad_of_average(ConstPlane source, ConstPlane a, ConstPlane b, int w, int h);

// Against several blocks that share `stride`, in one walk over the source.
std::array<uint32_t, 3> sad_x3(ConstPlane source, const std::array<const uint8_t*, 3>& candidates,
                               ptrdiff_t stride, int w, int h);
std::array<uint32_t, 4> sad_x4(ConstPlane source, const std::array<const uint8_t*, 4>& candidates,
                               ptrdiff_t stride, int w, int h);

// Half the sum of the absolute 4x4 Hadamard coefficients of the difference

// Any w and h that are multiples of 4, up to 64.
uint32_t satd_wxh(ConstPlane a, ConstPlane b, int w, int h);
uint32_t satd_4x4(ConstPlane a, ConstPlane b);
uint32_t satd_8x8(ConstPlane a, ConstPlane b);
uint32_t satd_16x16(ConstPlane a, ConstPlane b);
uint32_t satd_32x32(ConstPlane a, ConstPlane b);

// An 8x8 block's part of its SATD against other blocks, for measuring it against many. Up to the
// last, the steps of the transform are linear, and none comes near saturating on 8-bit samples, so
// what they make of a difference is the difference of what they make of its two blocks.
class SatdSource8x8 {
 public:
  SatdSource8x8() = default;
  explicit SatdSource8x8(ConstPlane block);

  // satd_8x8 of the block and `other`.
  uint32_t satd(ConstPlane other) const;

 private:
  friend uint32_t satd_by_8x8(const SatdSource8x8*, int, ConstPlane, int, int, uint32_t*, int);

  alignas(16) std::array<int16_t, 64> lanes_;
};

// For w and h that are multiples of 8: the SATD of a, whose 8x8 blocks have their parts in `a`,
// `a_stride` to a row of them, and b. Also leaves the SATD of each 8x8 block in `blocks`, row after
// row, with `stride` between the rows. They add up to the SATD of the whole.
uint32_t satd_by_8x8(const SatdSource8x8* a, int a_stride, ConstPlane b, int w, int h,
                     uint32_t* blocks, int stride);

// Sum of squared differences

uint32_t ssd_wxh(ConstPlane a, ConstPlane b, int w, int h);

// Variance of one block's samples

float variance_8x8(ConstPlane block);
float variance_16x16(ConstPlane block);

}  // namespace rizid
