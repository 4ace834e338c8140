// Quantisation with a dead zone, and the standard's scaling process (8.6.3) that undoes it. Both
// work in place on an N x N coefficient block; `scales` is the TU's block of QuantTables.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>

#include "kernels/simd.h"
#include "records/plane.h"
#include "transform/coefficient_block.h"
#include "transform/transform_matrix.h"

namespace rizid {

// The flat scale of each QP % 6. Scaling lists only lower it.
inline constexpr std::array<int16_t, 6> quant_scale = {26214, 23302, 20560, 18396, 16384, 14564};

// |level| = (|coefficient| * scale + offset) >> qbits
struct QuantStep {
  int qbits = 0;
  int offset = 0;
  int dead_zone = 0;  // magnitudes up to this give level 0 at every position
};

constexpr QuantStep quant_step(int size, int qp, bool i_slice) {
  const int qbits = 21 + qp / 6 - log2_of(size);
  const int offset = (i_slice ? 171 : 85) << (qbits - 9);
  return {qbits, offset, ((1 << qbits) - offset - 1) / quant_scale[qp % 6]};
}

// Rows v and v + 1 of the strip at column u, from a block in raster order.
template <int N>
inline __m128i load_scales(const int16_t* scales, int u, int v) {
  const int16_t* row = scales + v * N + u;
  return N == kStripWidth ? load_aligned(row) : _mm_unpacklo_epi64(load8(row), load8(row + N));
}

template <int N>
inline void clear_levels(Plane16 levels) {
  constexpr int kStep = N == 4 ? 4 : 8;
  for (int v = 0; v < N; ++v) {
    for (int u = 0; u < N; u += kStep) store<2 * kStep>(&levels(u, v), _mm_setzero_si128());
  }
}

// The corner that holds every coefficient of the first `columns` beyond the dead zone.
template <int N>
inline Extent significant_extent(const int16_t* block, int columns, int dead_zone) {
  unsigned strips = 0, rows = 0;  // a bit for every four
  for (int u = 0; u < columns; u += kStripWidth) {
    unsigned tiles = 0;
    for (int v = 0; v < N; v += 4) {
      tiles |= unsigned{any_exceeds<16>(block + coefficient_index<N>(u, v), dead_zone)} << v / 4;
    }
    rows |= tiles;
    strips |= unsigned{tiles != 0} << u / 4;
  }
  return {4 * static_cast<int>(std::bit_width(strips)), 4 * static_cast<int>(std::bit_width(rows))};
}

// Turns the coefficients inside `extent` into levels, which also go to that part of `levels`.
// Returns the sum of their magnitudes.
template <int N>
inline uint32_t quant(int16_t* block, Extent extent, Plane16 levels, const int16_t* scales,
                      const QuantStep& step) {
  // qbits is at least 16, so of the product's low half only the carry matters.
  const __m128i offset_high = splat16(step.offset >> 16);
  const __m128i no_carry_limit = splat16(INT16_MAX - (step.offset & 0xffff));  // minus 2^15
  const __m128i shift = _mm_cvtsi32_si128(step.qbits - 16);
  __m128i sums = _mm_setzero_si128();
  for (int u = 0; u < extent.columns; u += kStripWidth) {
    for (int v = 0; v < extent.rows; v += 2) {
      int16_t* at = block + coefficient_index<N>(u, v);
      const __m128i coefficients = load_aligned(at), scale = load_scales<N>(scales, u, v);
      const __m128i magnitudes = abs16(coefficients);
      const __m128i low = _mm_xor_si128(_mm_mullo_epi16(magnitudes, scale), splat16(INT16_MIN));
      const __m128i high = _mm_add_epi16(_mm_mulhi_epi16(magnitudes, scale), offset_high);
      const __m128i quotients =
          _mm_srl_epi16(_mm_sub_epi16(high, _mm_cmpgt_epi16(low, no_carry_limit)), shift);
      sums = _mm_add_epi32(sums, _mm_madd_epi16(quotients, splat16(1)));

      const __m128i signs = _mm_srai_epi16(coefficients, 15);
      const __m128i two_rows = _mm_sub_epi16(_mm_xor_si128(quotients, signs), signs);
      store_aligned(at, two_rows);
      store8(&levels(u, v), two_rows);
      store8(&levels(u, v + 1), high_half(two_rows));
    }
  }
  return sum_lanes32(sums);
}

// Replaces each level inside `extent` by shifted(level * scale), saturated.
template <int N, class Shift>
inline void scale_levels(int16_t* block, Extent extent, const int16_t* scales, Shift shifted) {
  for (int u = 0; u < extent.columns; u += kStripWidth) {
    for (int v = 0; v < extent.rows; v += 2) {
      int16_t* at = block + coefficient_index<N>(u, v);
      const __m128i levels = load_aligned(at), scale = load_scales<N>(scales, u, v);
      const __m128i low = _mm_mullo_epi16(levels, scale), high = _mm_mulhi_epi16(levels, scale);
      store_aligned(at, _mm_packs_epi32(shifted(_mm_unpacklo_epi16(low, high)),
                                        shifted(_mm_unpackhi_epi16(low, high))));
    }
  }
}

template <int N>
inline void dequant_shl(int16_t* block, Extent extent, const int16_t* scales, int shift) {
  const __m128i count = _mm_cvtsi32_si128(shift);
  scale_levels<N>(block, extent, scales,
                  [=](__m128i products) { return _mm_sll_epi32(products, count); });
}

template <int N>
inline void dequant_shr(int16_t* block, Extent extent, const int16_t* scales, int shift) {
  const __m128i count = _mm_cvtsi32_si128(shift), round = _mm_set1_epi32(1 << (shift - 1));
  scale_levels<N>(block, extent, scales, [=](__m128i products) {
    return _mm_sra_epi32(_mm_add_epi32(products, round), count);
  });
}

template <int N>
inline void dequant(int16_t* block, Extent extent, const int16_t* scales, int qp_div6) {
  constexpr int kBdShift = log2_of(N) + 3;
  if (qp_div6 >= kBdShift) {
    dequant_shl<N>(block, extent, scales, qp_div6 - kBdShift);
  } else {
    dequant_shr<N>(block, extent, scales, kBdShift - qp_div6);
  }
}

}  // namespace rizid
