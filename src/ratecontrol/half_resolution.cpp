#include "ratecontrol/half_resolution.h"

#include <emmintrin.h>

#include <algorithm>

namespace rizid {
namespace {

// The rounded averages of eight 2x2 blocks, as 16-bit values: down the columns first, then across.
__m128i average_2x2_blocks(ConstPlane source) {
  const auto load = [&](int y) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source.row(y)));
  };
  const __m128i columns = _mm_avg_epu8(load(0), load(1));
  return _mm_avg_epu16(_mm_and_si128(columns, _mm_set1_epi16(0xFF)), _mm_srli_epi16(columns, 8));
}

// The size is that of `half`; its width is a multiple of 16.
void downsample_luma_2x2(Plane half, ConstPlane source, int width, int height) {
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; x += 16) {
      const __m128i left = average_2x2_blocks(source.at(2 * x, 2 * y));
      const __m128i right = average_2x2_blocks(source.at(2 * x + 16, 2 * y));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(&half(x, y)), _mm_packus_epi16(left, right));
    }
  }
}

void extend_plane_borders(Plane plane, int width, int height, int margin) {
  for (int y = 0; y < height; ++y) {
    uint8_t* row = plane.row(y);
    std::fill_n(row - margin, margin, row[0]);
    std::fill_n(row + width, margin, row[width - 1]);
  }
  const Plane padded = plane.at(-margin, 0);
  for (int distance = 1; distance <= margin; ++distance) {
    std::copy_n(padded.row(0), width + 2 * margin, padded.row(-distance));
    std::copy_n(padded.row(height - 1), width + 2 * margin, padded.row(height - 1 + distance));
  }
}

}  // namespace

void build_half_resolution_luma(StorablePicture& picture) {
  const Plane half = picture.half_resolution_luma[0];
  const int width = picture.width / 2;
  const int height = picture.height / 2;
  downsample_luma_2x2(half, picture.source()[kLuma], width, height);
  extend_plane_borders(half, width, height, kLumaMargin);
}

}  // namespace rizid
