// The SSE2 moves and shuffles that kernels share. Only the _aligned ones need such an address.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "records/plane.h"

namespace rizid {

// Loads and stores are named for the bytes they move. Short loads clear the rest of the vector.
inline __m128i load4(const void* from) {
  int32_t value;
  std::memcpy(&value, from, 4);
  return _mm_cvtsi32_si128(value);
}
inline __m128i load8(const void* from) {
  return _mm_loadl_epi64(static_cast<const __m128i*>(from));
}
inline __m128i load16(const void* from) {
  return _mm_loadu_si128(static_cast<const __m128i*>(from));
}
// An instruction can take this load as its operand.
inline __m128i load_aligned(const void* from) {
  return _mm_load_si128(static_cast<const __m128i*>(from));
}

inline void store4(void* to, __m128i v) {
  const int32_t value = _mm_cvtsi128_si32(v);
  std::memcpy(to, &value, 4);
}
inline void store8(void* to, __m128i v) { _mm_storel_epi64(static_cast<__m128i*>(to), v); }
inline void store_high8(void* to, __m128i v) {
  std::memcpy(to, reinterpret_cast<const char*>(&v) + 8, 8);
}
inline void store_aligned(void* to, __m128i v) { _mm_store_si128(static_cast<__m128i*>(to), v); }
inline void store16(void* to, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(to), v); }

template <int kBytes>
inline __m128i load(const void* from) {
  static_assert(kBytes == 2 || kBytes == 4 || kBytes == 8 || kBytes == 16);
  if constexpr (kBytes == 16) return load16(from);
  if constexpr (kBytes == 8) return load8(from);
  if constexpr (kBytes == 4) return load4(from);
  uint16_t value;
  std::memcpy(&value, from, 2);
  return _mm_cvtsi32_si128(value);
}

template <int kBytes>
inline void store(void* to, __m128i v) {
  static_assert(kBytes == 2 || kBytes == 4 || kBytes == 8 || kBytes == 16);
  if constexpr (kBytes == 16) {
    store16(to, v);
  } else if constexpr (kBytes == 8) {
    store8(to, v);
  } else {
    const int32_t value = _mm_cvtsi128_si32(v);
    std::memcpy(to, &value, kBytes);
  }
}

inline __m128i high_half(__m128i v) { return _mm_unpackhi_epi64(v, v); }

// Small blocks, packed row after row into one vector. The names give width x height.
inline __m128i load_4x2(ConstPlane from) {
  return _mm_unpacklo_epi32(load4(from.row(0)), load4(from.row(1)));
}
inline __m128i load_4x4(ConstPlane from) {
  return _mm_unpacklo_epi64(load_4x2(from), load_4x2(from.at(0, 2)));
}
inline void store_4x2(Plane to, __m128i v) {
  store4(to.row(0), v);
  store4(to.row(1), _mm_srli_epi64(v, 32));
}
inline void store_4x4(Plane to, __m128i v) {
  store_4x2(to, v);
  store_4x2(to.at(0, 2), high_half(v));
}
inline void store_8x2(Plane to, __m128i v) {
  store8(to.row(0), v);
  store_high8(to.row(1), v);
}

// Eight unsigned bytes as 16-bit lanes.
inline __m128i widen_low(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i widen_high(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }

inline __m128i splat16(int value) { return _mm_set1_epi16(static_cast<int16_t>(value)); }

// Two 16-bit factors in every 32-bit lane, as _mm_madd_epi16 wants them.
inline __m128i splat_pair(int even, int odd) {
  return _mm_set1_epi32(odd * 0x10000 + (even & 0xffff));
}

// -32768 stays as it is.
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The sum of the two halves that _mm_sad_epu8 leaves.
inline uint32_t sum_halves(__m128i v) {
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_add_epi32(v, high_half(v))));
}
inline uint32_t sum_lanes32(__m128i v) {
  return sum_halves(_mm_add_epi32(v, _mm_srli_epi64(v, 32)));
}

// Transposes 4 x 4 lanes of 32 bits.
inline void transpose_4x4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
  const __m128i ab_low = _mm_unpacklo_epi32(a, b), ab_high = _mm_unpackhi_epi32(a, b);
  const __m128i cd_low = _mm_unpacklo_epi32(c, d), cd_high = _mm_unpackhi_epi32(c, d);
  a = _mm_unpacklo_epi64(ab_low, cd_low);
  b = _mm_unpackhi_epi64(ab_low, cd_low);
  c = _mm_unpacklo_epi64(ab_high, cd_high);
  d = _mm_unpackhi_epi64(ab_high, cd_high);
}

// Transposes 8 x 8 lanes of 16 bits.
inline void transpose_8x8(std::array<__m128i, 8>& rows) {
  std::array<__m128i, 4> left, right;
  for (int i = 0; i < 4; ++i) {
    left[i] = _mm_unpacklo_epi16(rows[2 * i], rows[2 * i + 1]);
    right[i] = _mm_unpackhi_epi16(rows[2 * i], rows[2 * i + 1]);
  }
  transpose_4x4(left[0], left[1], left[2], left[3]);
  transpose_4x4(right[0], right[1], right[2], right[3]);
  rows = {left[0], left[1], left[2], left[3], right[0], right[1], right[2], right[3]};
}

}  // namespace rizid
