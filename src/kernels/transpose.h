// Transposition of square blocks of 8-bit samples.
//
// Interleaving the two halves of a block rotates the bits of every sample's index by one place, so
// as many rounds of it as a coordinate has bits exchange x and y.
#pragma once

#include <array>

#include "kernels/simd.h"
#include "kernels/tile.h"

namespace rizid {

inline void transpose_bytes_4x4(Plane dst, ConstPlane src) {
  __m128i block = Tile<4>{}.load(src);
  for (int round = 0; round < 2; ++round) block = _mm_unpacklo_epi8(block, high_half(block));
  Tile<4>{}.store(dst, block);
}

inline void transpose_bytes_8x8(Plane dst, ConstPlane src) {
  std::array<__m128i, 4> v;
  for (int i = 0; i < 4; ++i) v[i] = _mm_unpacklo_epi8(load8(src.row(i)), load8(src.row(i + 4)));
  for (int round = 1; round < 3; ++round) {
    v = {_mm_unpacklo_epi8(v[0], v[2]), _mm_unpackhi_epi8(v[0], v[2]),
         _mm_unpacklo_epi8(v[1], v[3]), _mm_unpackhi_epi8(v[1], v[3])};
  }
  for (int i = 0; i < 4; ++i) Tile<8>{0, 2 * i}.store(dst, v[i]);
}

template <int kSize>
inline void transpose(Plane dst, ConstPlane src) {
  if constexpr (kSize == 4) return transpose_bytes_4x4(dst, src);
  for (int x = 0; x < kSize; x += 8) {
    for (int y = 0; y < kSize; y += 8) transpose_bytes_8x8(dst.at(y, x), src.at(x, y));
  }
}

}  // namespace rizid
