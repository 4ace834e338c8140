// How the coefficients of an N x N TU are held between the transforms and the quantiser.
//
// Most TUs have levels only in a few low frequencies, so the block is cut into strips of four
// columns, stored one after the other, and each step visits only the corner that can be non-zero.
// A vector holds two rows of a strip. Blocks are 16-byte aligned.
#pragma once

#include <emmintrin.h>

#include <cstdint>

#include "kernels/simd.h"

namespace rizid {

inline constexpr int kStripWidth = 4;

// The low-frequency corner of a block, in multiples of four. Whatever is stored outside it counts
// as zero.
struct Extent {
  int columns = 0;
  int rows = 0;
};

// `u` is the horizontal frequency, `v` the vertical one.
template <int N>
constexpr int coefficient_index(int u, int v) {
  const int in_strip = u & (kStripWidth - 1);
  return (u - in_strip) * N + v * kStripWidth + in_strip;
}

// Whether any of kCount values has a magnitude above `limit`.
template <int kCount>
inline bool any_exceeds(const int16_t* values, int limit) {
  __m128i largest = load_aligned(values), smallest = largest;
  for (int i = 8; i < kCount; i += 8) {
    largest = _mm_max_epi16(largest, load_aligned(values + i));
    smallest = _mm_min_epi16(smallest, load_aligned(values + i));
  }
  const __m128i peaks = _mm_max_epi16(largest, _mm_subs_epi16(_mm_setzero_si128(), smallest));
  return _mm_movemask_epi8(_mm_cmpgt_epi16(peaks, splat16(limit))) != 0;
}

}  // namespace rizid
