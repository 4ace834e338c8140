// The steps of the 4x4 Hadamard transform that the SATD kernels share.
//
// The last of the transform's four butterfly stages is never computed, because |p + q| + |p - q| is
// 2 * max(|p|, |q|). The maxima therefore add up to exactly half the sum over the coefficients, and
// it makes no difference how 4x4 transforms are grouped before halving.
#pragma once

#include <array>

#include "kernels/simd.h"

namespace rizid {

// Nothing here saturates. The saturating form keeps GCC from regrouping the stages into more
// additions than they have.
inline void butterfly(__m128i& p, __m128i& q) {
  const __m128i sum = _mm_add_epi16(p, q);
  q = _mm_subs_epi16(p, q);
  p = sum;
}

inline void hadamard4(std::array<__m128i, 4>& v) {
  butterfly(v[0], v[1]);
  butterfly(v[2], v[3]);
  butterfly(v[0], v[2]);
  butterfly(v[1], v[3]);
}

inline __m128i larger_magnitude(__m128i p, __m128i q) {
  const __m128i negated_min = _mm_sub_epi16(_mm_setzero_si128(), _mm_min_epi16(p, q));
  return _mm_max_epi16(_mm_max_epi16(p, q), negated_min);
}

}  // namespace rizid
