/*
 * Collects the samples above and to the left of a block, optionally smooths them, and predicts the
 * block from them. Building comes first: it fills both sides to twice the block size and puts the
 * same corner at index -1 of each. Filtering reads that pair and writes a separate one, and
 * prediction uses whichever pair it is given.
 */
#include "analysis/intra_reference.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

#include "kernels/intra_prediction.h"
#include "kernels/simd.h"

namespace rizid {
namespace {

// Sets side[from] to side[end - 1], and possibly up to 15 entries more.
void repeat_sample(uint8_t* side, int from, int end, uint8_t sample) {
  const __m128i samples = _mm_set1_epi8(static_cast<char>(sample));
  for (int i = from; i < end; i += 16) store16(side + i, samples);
}

// [1 2 1] over all but the last sample of a side.
void filter_side(uint8_t* to, const uint8_t* from, int length) {
  for (int i = 0; i < length; i += 16) {
    const __m128i before = load16(from + i - 1);
    const __m128i after = load16(from + i + 1);
    // The average instruction rounds up, so the odd bit is taken off to make the whole equal
    // (before + 2 * centre + after + 2) >> 2. For 10, 10, 11 that is 10, where rounding up twice
    // would give 11.
    const __m128i odd_sum = _mm_and_si128(_mm_xor_si128(before, after), _mm_set1_epi8(1));
    const __m128i mean_rounded_down = _mm_sub_epi8(_mm_avg_epu8(before, after), odd_sum);
    store16(to + i, _mm_avg_epu8(mean_rounded_down, load16(from + i)));
  }
  // The last sample keeps its value, so this has to follow the loop, which also wrote here.
  to[length - 1] = from[length - 1];
}

// Needs a side of 64 samples. Ends of 100 and 164 pass with 130 in the middle (off by 4), but not
// with 127 (off by 10).
bool is_nearly_linear(const uint8_t* side) {
  return std::abs(side[-1] + side[63] - 2 * side[31]) < 8;
}

void intra_analysis_smooth_reference_strong(uint8_t* to, const uint8_t* from) {
  const int corner = from[-1];
  const int end = from[63];
  to[-1] = from[-1];
  for (int i = 0; i < 64; ++i) {
    to[i] = static_cast<uint8_t>(((63 - i) * corner + (i + 1) * end + 32) >> 6);
  }
}

}  // namespace

void intra_analysis_build_reference(ReferenceSides& sides, ConstPlane block, int size,
                                    const Neighbours& neighbours, Component component) {
  uint8_t* const top = sides.top();
  uint8_t* const left = sides.left();
  const int top_count = neighbours.above ? neighbours.above_samples >> subsampling(component) : 0;
  const int left_count = neighbours.left ? neighbours.left_samples >> subsampling(component) : 0;

  // The counts are multiples of four.
  for (int x = 0; x < top_count; x += 4) std::memcpy(top + x, &block(x, -1), 4);
  for (int y = 0; y < left_count; ++y) left[y] = block(-1, y);

  const uint8_t corner = neighbours.left && neighbours.above ? block(-1, -1)
                         : neighbours.left                   ? left[0]
                         : neighbours.above                  ? top[0]
                                                             : 128;
  top[-1] = left[-1] = corner;
  // An empty side has a count of 0, so the sample read is the corner at index -1, which must
  // therefore be set before this. With only the left side present, the whole top becomes left[0].
  repeat_sample(top, top_count, 2 * size, top[top_count - 1]);
  repeat_sample(left, left_count, 2 * size, left[left_count - 1]);
}

void intra_analysis_filter_reference(IntraReference& reference, int size, bool strong_smoothing) {
  const uint8_t* const top = reference.unfiltered.top();
  const uint8_t* const left = reference.unfiltered.left();
  ReferenceSides& filtered = reference.filtered;
  if (size == 32 && strong_smoothing && is_nearly_linear(top) && is_nearly_linear(left)) {
    intra_analysis_smooth_reference_strong(filtered.top(), top);
    intra_analysis_smooth_reference_strong(filtered.left(), left);
    return;
  }
  filter_side(filtered.top(), top, 2 * size);
  filter_side(filtered.left(), left, 2 * size);
  // Computed from the unfiltered sides, since filtered index 0 has already been smoothed.
  filtered.top()[-1] = filtered.left()[-1] =
      static_cast<uint8_t>((top[0] + 2 * top[-1] + left[0] + 2) >> 2);
}

void intra_analysis_predict_mode(Plane to, ReferenceSides& sides, int size, int mode,
                                 bool edge_filter) {
  switch (mode) {
    case kIntraPlanar:
      return intra_pred_planar(to, sides.top(), sides.left(), size);
    case kIntraDc:
      return intra_pred_dc(to, sides.top(), sides.left(), size, edge_filter);
    case kIntraFirstAngular:
      return intra_pred_diagonal_2_34(to, sides.left(), size);
    case kIntraHorizontal:
      return intra_pred_horizontal(to, sides.top(), sides.left(), size, edge_filter);
    case kIntraDiagonal:
      return intra_pred_diagonal_18(to, sides.top(), sides.left(), size);
    case kIntraVertical:
      return intra_pred_vertical(to, sides.top(), sides.left(), size, edge_filter);
    case kIntraLastAngular:
      return intra_pred_diagonal_2_34(to, sides.top(), size);
    default:
      uint8_t* const main = sides.main(mode);
      // Writes into the side itself, which is why the sides are not const, and has to come before
      // the kernel that reads them.
      extend_main_side(main, sides.other(mode), size, signed_tilt(mode));
      const auto kernel = mode < kIntraDiagonal ? intra_pred_angular_hor : intra_pred_angular_ver;
      return kernel(to, main, size, intra_pred_angle(mode));
  }
}

}  // namespace rizid
