#include "ratecontrol/half_resolution.h"

#include "kernels/plane_borders.h"
#include "kernels/simd.h"

namespace rizid {
namespace {

// The rounded averages of eight 2x2 blocks, as 16-bit values: down the columns first, then across.
__m128i average_2x2_blocks(ConstPlane source) {
  const __m128i columns = _mm_avg_epu8(load16(source.row(0)), load16(source.row(1)));
  return _mm_avg_epu16(_mm_and_si128(columns, _mm_set1_epi16(0xFF)), _mm_srli_epi16(columns, 8));
}

// The size is that of `half`; its width is a multiple of 16.
void downsample_luma_2x2(Plane half, ConstPlane source, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 16) {
      const __m128i left = average_2x2_blocks(source.at(2 * x, 2 * y));
      const __m128i right = average_2x2_blocks(source.at(2 * x + 16, 2 * y));
      store16(&half(x, y), _mm_packus_epi16(left, right));
    }
  }
}

}  // namespace

void build_half_resolution_luma(StorablePicture& picture) {
  const Plane half = picture.half_resolution_luma[0];
  const int width = picture.width / 2;
  const int height = picture.height / 2;
  downsample_luma_2x2(half, picture.source()[kLuma], width, height);
  extend_plane_borders(half, {0, height}, padded_area(width, height, 0),
                       padded_area(width, height, kLumaMargin));
}

}  // namespace rizid
