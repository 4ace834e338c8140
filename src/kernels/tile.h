// A tile is as much of a block as one vector of 8-bit samples holds: 16x1, 8x2 or 4x4, and less at
// the block's edges. A kernel written for a tile serves every width with full vectors.
#pragma once

#include <algorithm>

#include "kernels/simd.h"
#include "kernels/specialize.h"
#include "records/plane.h"

namespace rizid {

// The 16-bit values of a tile's first and last eight samples.
struct Words {
  __m128i low, high;
};

inline Words widen(__m128i samples) { return {widen_low(samples), widen_high(samples)}; }

// The samples of the even or the odd columns as 16-bit lanes. This split needs no shuffle, and the
// odd columns of one position are the even columns of the next.
inline __m128i even_columns(__m128i samples) { return _mm_and_si128(samples, splat16(0xff)); }
inline __m128i odd_columns(__m128i samples) { return _mm_srli_epi16(samples, 8); }

// The first kBytes of `a` followed by the first kBytes of `b`.
template <int kBytes>
inline __m128i concatenate(__m128i a, __m128i b) {
  if constexpr (kBytes == 2) return _mm_unpacklo_epi16(a, b);
  if constexpr (kBytes == 4) return _mm_unpacklo_epi32(a, b);
  return _mm_unpacklo_epi64(a, b);
}

template <int kW, int kH = 16 / kW>
struct Tile {
  static_assert(kW * kH <= 16);
  static constexpr int kWidth = kW;
  static constexpr int kHeight = kH;

  int x = 0;
  int y = 0;

  // From rows that lie anywhere: row_at(y) is the address of column 0 in the block's row y.
  template <class RowAt>
  __m128i gather(RowAt row_at) const {
    if constexpr (kH == 1) {
      return rizid::load<kW>(row_at(y) + x);
    } else {
      return concatenate<kW * kH / 2>(half(0).gather(row_at), half(1).gather(row_at));
    }
  }

  __m128i load(ConstPlane block) const {
    return gather([block](int row) { return block.row(row); });
  }

  void store(Plane block, __m128i samples) const {
    if constexpr (kH == 1) {
      rizid::store<kW>(&block(x, y), samples);
    } else if constexpr (kW == 8) {
      store_8x2(block.at(x, y), samples);
    } else {
      half(0).store(block, samples);
      half(1).store(block, _mm_srli_si128(samples, kW * kH / 2));
    }
  }

  Words load(ConstPlane16 block) const {
    if constexpr (kW * kH == 16) {
      return {half(0).load(block).low, half(1).load(block).low};
    } else {
      const ConstPlane bytes{reinterpret_cast<const uint8_t*>(block.data), 2 * block.stride};
      return {Tile<2 * kW, kH>{2 * x, y}.load(bytes), _mm_setzero_si128()};
    }
  }

  void store(Plane16 block, Words values) const {
    if constexpr (kW * kH == 16) {
      half(0).store(block, Words{values.low, {}});
      half(1).store(block, Words{values.high, {}});
    } else {
      const Plane bytes{reinterpret_cast<uint8_t*>(block.data), 2 * block.stride};
      Tile<2 * kW, kH>{2 * x, y}.store(bytes, values.low);
    }
  }

  auto half(int index) const {
    if constexpr (kH == 1) {
      return Tile<kW / 2, 1>{x + index * kW / 2, y};
    } else {
      return Tile<kW, kH / 2>{x, y + index * kH / 2};
    }
  }
};

// Calls body(tile) for the tiles of the kWidth x kRows block that starts in row y.
template <int kWidth, int kRows, class Body>
inline void for_each_tile(int y, Body body) {
  for_each_piece<kWidth>([&]<int kW>(int x, Constant<kW>) {
    constexpr int kH = std::min(kRows, 16 / kW);
    for (int i = 0; i < kRows / kH; ++i) body(Tile<kW, kH>{x, y + i * kH});
  });
}

// Calls body(tile, views...) down h rows of kWidth columns, moving the views along.
template <int kWidth, int kRows = (kWidth > 4 ? 2 : 4), class Body, class... Views>
inline void walk_strip(int h, Body body, Views... views) {
  for (; h >= kRows; h -= kRows) {
    for_each_tile<kWidth, kRows>(0, [&](auto tile) { body(tile, views...); });
    ((views = views.at(0, kRows)), ...);
  }
  if constexpr (kRows > 1) {
    if (h > 0) walk_strip<kWidth, kRows / 2>(h % kRows, body, views...);
  }
}

// The same over a block whose width is a multiple of kWidth, strip after strip.
template <int kWidth, class Body, class... Views>
inline void walk_strips(int w, int h, Body body, Views... views) {
  for (int x = 0; x < w; x += kWidth) walk_strip<kWidth>(h, body, views.at(x, 0)...);
}

// Returns body(Constant<width>) for the widest strip, from kWidest down to kNarrowest, that
// divides w.
template <int kWidest, int kNarrowest, class Body>
inline auto specialize_strip(int w, Body body) {
  if constexpr (kWidest > kNarrowest) {
    if (w % kWidest != 0) return specialize_strip<kWidest / 2, kNarrowest>(w, body);
  }
  return body(Constant<kWidest>{});
}

}  // namespace rizid
