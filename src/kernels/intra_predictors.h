// The bodies of the kernels in intra_prediction.h, under the same terms. Code that measures many
// modes of one block inlines them, since a call costs as much as a small prediction.
#pragma once

#include <algorithm>
#include <array>
#include <bit>

#include "kernels/simd.h"
#include "kernels/specialize.h"
#include "kernels/tile.h"
#include "kernels/transpose.h"

namespace rizid::intra {

template <int kSize>
using BlockTile = Tile<std::min(kSize, 16)>;

// Row or column numbers plus one.
inline constexpr std::array<uint8_t, 32> kOrdinals = [] {
  std::array<uint8_t, 32> ordinals{};
  for (uint8_t i = 0; i < 32; ++i) ordinals[i] = i + 1;
  return ordinals;
}();

// The tile of a block whose every row is `row`.
template <class TileType>
inline __m128i repeat_row(TileType tile, const uint8_t* row) {
  return tile.load(ConstPlane{row, 0});
}

// The tile of a block whose every column is `column`.
template <int kW>
inline __m128i repeat_column(Tile<kW> tile, const uint8_t* column) {
  if constexpr (kW == 16) return _mm_set1_epi8(static_cast<char>(column[tile.y]));
  __m128i samples = load4(column + tile.y);
  samples = _mm_unpacklo_epi8(samples, samples);
  samples = _mm_unpacklo_epi16(samples, samples);
  return kW == 8 ? _mm_unpacklo_epi32(samples, samples) : samples;
}

// The high bytes of the lanes, as a tile's even and odd columns.
inline __m128i merge_high_bytes(__m128i even, __m128i odd) {
  return _mm_or_si128(_mm_srli_epi16(even, 8), _mm_and_si128(odd, splat16(0xff00)));
}

// Writes samples_of(tile) to each tile of a block.
template <int kSize, class SamplesOf>
inline void predict(Plane dst, SamplesOf samples_of) {
  for (int y = 0; y < kSize; y += 4) {
    for_each_tile<kSize, 4>(y, [&](auto tile) { tile.store(dst, samples_of(tile)); });
  }
}

// Writes `samples` to each tile, with `column` in place of the block's first column. Whole rows are
// stored so that the loads which follow need not wait for single bytes.
template <int kSize>
inline void predict_with_first_column(Plane dst, __m128i samples, __m128i column) {
  static constexpr uint8_t kFirstOnly[16] = {0xff};
  uint8_t first_column[16];
  store16(first_column, column);
  const __m128i mask = repeat_row(Tile<kSize>{}, kFirstOnly);
  const __m128i others = _mm_andnot_si128(mask, samples);
  predict<kSize>(dst, [&](auto tile) {
    if constexpr (kSize == 16) return _mm_or_si128(others, _mm_cvtsi32_si128(first_column[tile.y]));
    return _mm_or_si128(others, _mm_and_si128(mask, repeat_column(tile, first_column)));
  });
}

// DC

template <int kSize>
inline int dc_value(const uint8_t* top, const uint8_t* left) {
  __m128i sum = _mm_setzero_si128();
  for_each_piece<kSize>([&]<int kW>(int i, Constant<kW>) {
    for (const uint8_t* side : {top, left}) {
      sum = _mm_add_epi32(sum, _mm_sad_epu8(load<kW>(side + i), _mm_setzero_si128()));
    }
  });
  return static_cast<int>((sum_halves(sum) + kSize) / (2 * kSize));
}

inline __m128i smooth_towards_dc(const uint8_t* side, int dc) {
  const auto smooth = [dc](__m128i v) {
    return _mm_srli_epi16(_mm_add_epi16(v, splat16(3 * dc + 2)), 2);
  };
  const Words samples = widen(load16(side));
  return _mm_packus_epi16(smooth(samples.low), smooth(samples.high));
}

template <int kSize>
inline void predict_dc(Plane dst, const uint8_t* top, const uint8_t* left, bool edge_filter) {
  const int dc = dc_value<kSize>(top, left);
  const __m128i flat = _mm_set1_epi8(static_cast<char>(dc));
  if constexpr (kSize < 32) {
    if (edge_filter) {
      const __m128i corner = _mm_cvtsi32_si128((top[0] + left[0] + 2 * dc + 2) >> 2);
      const __m128i first_row =
          _mm_andnot_si128(_mm_cvtsi32_si128(0xff), smooth_towards_dc(top, dc));
      predict_with_first_column<kSize>(dst, flat, smooth_towards_dc(left, dc));
      return store<kSize>(dst.data, _mm_or_si128(first_row, corner));
    }
  }
  predict<kSize>(dst, [flat](auto) { return flat; });
}

// Planar

// The planar sums of a strip's even or odd columns, scaled to leave the sample in the high byte.
template <int kSize>
class PlanarColumns {
 public:
  // The vectors hold, for the strip's first tile, x + 1, y + 1 and the samples above.
  PlanarColumns(__m128i x1, __m128i y1, __m128i above, int top_right, int bottom_left) {
    const __m128i size = splat16(kSize);
    const __m128i slope = _mm_sub_epi16(splat16(bottom_left), above);
    const __m128i vertical =
        _mm_add_epi16(_mm_mullo_epi16(above, size), _mm_mullo_epi16(slope, y1));
    const __m128i right = _mm_add_epi16(_mm_mullo_epi16(splat16(top_right), x1), size);
    left_weight_ = scale(_mm_sub_epi16(size, x1));
    other_terms_ = scale(_mm_add_epi16(vertical, right));
    step_ = scale(_mm_mullo_epi16(slope, splat16(BlockTile<kSize>::kHeight)));
  }

  // The sums of the next tile down, whose rows have `left` beside them.
  __m128i next(__m128i left) {
    const __m128i sums = _mm_add_epi16(_mm_mullo_epi16(left, left_weight_), other_terms_);
    other_terms_ = _mm_add_epi16(other_terms_, step_);
    return sums;
  }

 private:
  static __m128i scale(__m128i v) { return _mm_slli_epi16(v, std::countr_zero(128u / kSize)); }

  __m128i left_weight_, other_terms_, step_;
};

template <int kSize>
inline void predict_planar(Plane dst, const uint8_t* top, const uint8_t* left) {
  for_each_piece<kSize>([=](int x, auto) {
    BlockTile<kSize> tile{x, 0};
    const __m128i x1 = repeat_row(tile, kOrdinals.data()), above = repeat_row(tile, top);
    const __m128i y1 = even_columns(repeat_column(tile, kOrdinals.data()));
    PlanarColumns<kSize> even(even_columns(x1), y1, even_columns(above), top[kSize], left[kSize]);
    PlanarColumns<kSize> odd(odd_columns(x1), y1, odd_columns(above), top[kSize], left[kSize]);
    for (; tile.y < kSize; tile.y += tile.kHeight) {
      const __m128i beside = even_columns(repeat_column(tile, left));
      tile.store(dst, merge_high_bytes(even.next(beside), odd.next(beside)));
    }
  });
}

// Vertical, horizontal and diagonal

// `base` plus half of how far each sample of `side` is from the corner.
inline __m128i add_gradient(int base, const uint8_t* side) {
  const auto add = [=](__m128i v) {
    return _mm_add_epi16(_mm_srai_epi16(_mm_sub_epi16(v, splat16(side[-1])), 1), splat16(base));
  };
  const Words samples = widen(load16(side));
  return _mm_packus_epi16(add(samples.low), add(samples.high));
}

template <int kSize>
inline void predict_vertical(Plane dst, const uint8_t* top, const uint8_t* left, bool edge_filter) {
  if constexpr (kSize < 32) {
    if (edge_filter) {
      const __m128i rows = repeat_row(Tile<kSize>{}, top);
      return predict_with_first_column<kSize>(dst, rows, add_gradient(top[0], left));
    }
  }
  predict<kSize>(dst, [top](auto tile) { return repeat_row(tile, top); });
}

template <int kSize>
inline void predict_horizontal(Plane dst, const uint8_t* top, const uint8_t* left,
                               bool edge_filter) {
  predict<kSize>(dst, [left](auto tile) { return repeat_column(tile, left); });
  if constexpr (kSize < 32) {
    if (edge_filter) store<kSize>(dst.data, add_gradient(left[0], top));
  }
}

// Reverses the first kBytes bytes.
template <int kBytes>
inline __m128i reverse_bytes(__m128i v) {
  v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  if constexpr (kBytes == 4) return _mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 2, 0, 1));
  v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
  if constexpr (kBytes == 8) return v;
  return _mm_shuffle_epi32(_mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)),
                           _MM_SHUFFLE(1, 0, 3, 2));
}

// Puts the left samples, reversed, in front of the top ones. The corner, which both arrays have, is
// copied along to fill the vector.
template <int kSize>
inline void mirror_left_side(uint8_t* top, const uint8_t* left) {
  for_each_piece<kSize>([=]<int kW>(int i, Constant<kW>) {
    store<kW>(top - i - kW, reverse_bytes<kW>(load<kW>(left - 1 + i)));
  });
}

// Angular

// The vertical-class prediction, from the top down.
template <int kSize>
class AngularRows {
 public:
  AngularRows(const uint8_t* main, int angle)
      : main_(main),
        angle_(angle),
        positions_(_mm_mullo_epi16(repeat_column(BlockTile<kSize>{}, kOrdinals.data()),
                                   splat16(8 * angle))),
        step_(splat16(8 * angle * kTileHeight)) {}

  // Calls use(tile, samples) for the next four rows.
  template <class Use>
  void next_four(Use use) {
    for (int row = 0; row < 4; row += kTileHeight) {
      const __m128i fractions = even_columns(positions_);
      for_each_tile<kSize, kTileHeight>(
          y_, [&](auto tile) { use(tile, interpolate(tile, fractions)); });
      positions_ = _mm_add_epi16(positions_, step_);
      y_ += kTileHeight;
    }
  }

  bool done() const { return y_ == kSize; }

 private:
  static constexpr int kTileHeight = BlockTile<kSize>::kHeight;

  // Each sample is its first reference plus a share of the step to the second, which may be added
  // modulo 256.
  __m128i interpolate(BlockTile<kSize> tile, __m128i fractions) const {
    const auto references = [&](int offset) {
      return tile.gather([&](int y) { return main_ + (((y + 1) * angle_) >> 5) + offset; });
    };
    const auto share = [fractions](__m128i from, __m128i to) {
      return _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(to, from), fractions), splat16(128));
    };
    const __m128i first = references(0), middle = odd_columns(first);
    return _mm_add_epi8(first, merge_high_bytes(share(even_columns(first), middle),
                                                share(middle, odd_columns(references(1)))));
  }

  const uint8_t* main_;
  int angle_;
  int y_ = 0;
  __m128i positions_;  // the low byte of a lane is its row's fraction, in 1/256 of a sample
  __m128i step_;
};

template <int kSize>
inline void predict_angular_ver(Plane dst, const uint8_t* main, int angle) {
  for (AngularRows<kSize> rows(main, angle); !rows.done();) {
    rows.next_four([dst](auto tile, __m128i samples) { tile.store(dst, samples); });
  }
}

template <int kSize>
inline void predict_angular_hor(Plane dst, const uint8_t* main, int angle) {
  alignas(16) uint8_t columns[kSize * kSize];
  for (AngularRows<kSize> rows(main, angle); !rows.done();) {
    rows.next_four(
        [&](auto tile, __m128i samples) { store16(columns + tile.y * kSize + tile.x, samples); });
  }
  transpose<kSize>(dst, {columns, kSize});
}

}  // namespace rizid::intra
