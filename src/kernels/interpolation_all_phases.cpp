// The three luma filters at once. The half-sample filter is symmetric and the other two are mirror
// images, so all three follow from the sums and differences of values at mirrored taps.
#include <algorithm>

#include "kernels/interpolation.h"
#include "kernels/interpolation_filters.h"
#include "kernels/simd.h"
#include "kernels/tile.h"

namespace rizid {
namespace {

using Phases = std::array<__m128i, 3>;

// Weights of the mirrored sums in the half-sample filter and in quarter + three-quarter, and of the
// mirrored differences in quarter - three-quarter.
constexpr int half_weight(int i) { return kLumaTaps[1][i]; }
constexpr int sum_weight(int i) { return kLumaTaps[0][i] + kLumaTaps[2][i]; }
constexpr int difference_weight(int i) { return kLumaTaps[0][i] - kLumaTaps[2][i]; }

class SampleFilters {
 public:
  Phases operator()(const Window<8>& window) const {
    const __m128i quarter = quarter_(window), half = half_(window);
    const __m128i sum = _mm_add_epi16(half, sum_minus_half_(mirrored_sums(window)));
    return {quarter, half, _mm_sub_epi16(sum, quarter)};
  }

 private:
  LumaFilter<1> quarter_;
  LumaFilter<2> half_;
  WeightedSum<sum_weight(0) - half_weight(0), sum_weight(1) - half_weight(1),
              sum_weight(2) - half_weight(2), sum_weight(3) - half_weight(3)>
      sum_minus_half_;
};

// Four vectors interleaved in pairs, for 32-bit weighted sums.
class Terms {
 public:
  explicit Terms(const std::array<__m128i, 4>& v)
      : outer_(merge_columns(v[0], v[1])), inner_(merge_columns(v[2], v[3])) {}

  template <int (*kWeight)(int)>
  std::array<__m128i, 2> weighted_sum() const {
    const auto sum = [](__m128i outer, __m128i inner) {
      return _mm_add_epi32(_mm_madd_epi16(outer, splat_pair(kWeight(0), kWeight(1))),
                           _mm_madd_epi16(inner, splat_pair(kWeight(2), kWeight(3))));
    };
    return {sum(outer_.low, inner_.low), sum(outer_.high, inner_.high)};
  }

 private:
  Words outer_, inner_;
};

// Gives the unclipped uni-prediction samples minus 128.
inline Phases filter_intermediates(ConstPlane16 column) {
  // First-pass values span -6120 to 22440, so this bias brings the sum of two into 16 bits. Through
  // the taps it becomes -127.5 sample steps: the offset of 128 and the rounding in one.
  const __m128i bias = splat16(-255 * 64);
  std::array<__m128i, 4> sums, differences;
  for (int i = 0; i < 4; ++i) {
    const __m128i above = load16(column.row(i - 3)), below = load16(column.row(4 - i));
    sums[i] = _mm_add_epi16(_mm_add_epi16(above, below), bias);
    differences[i] = _mm_sub_epi16(above, below);
  }
  const auto half = Terms(sums).weighted_sum<half_weight>();
  const auto sum = Terms(sums).weighted_sum<sum_weight>();
  const auto difference = Terms(differences).weighted_sum<difference_weight>();
  const auto narrow = [](__m128i low, __m128i high, int shift) {
    return _mm_packs_epi32(_mm_srai_epi32(low, shift), _mm_srai_epi32(high, shift));
  };
  return {narrow(_mm_add_epi32(sum[0], difference[0]), _mm_add_epi32(sum[1], difference[1]), 13),
          narrow(half[0], half[1], 12),
          narrow(_mm_sub_epi32(sum[0], difference[0]), _mm_sub_epi32(sum[1], difference[1]), 13)};
}

// Row after row, because planes are too large for the cache.
struct NoFlatTiles {};

template <class Body, class Fill>
inline void for_each_tile_by_rows(int w, int h, NoFlatTiles, Body body, Fill) {
  for (int y = 0; y < h; ++y) {
    int x = 0;
    for (; x + 16 <= w; x += 16) body(Tile<16>{x, y});
    if (x < w) body(Tile<8, 1>{x, y});
  }
}

// The same, but flat tiles go to `fill`.
template <class Body, class Fill>
inline void for_each_tile_by_rows(int w, int h, FlatTiles flat, Body body, Fill fill) {
  const int full_tiles = w / 16;
  for (int y = 0; y < h; ++y) {
    for (int first = 0; first < full_tiles; first += 64) {
      uint64_t flat_ones = flat.rows[y * flat.stride + first / 64];
      const int end = std::min(first + 64, full_tiles);
      for (int tile = first; tile < end; ++tile, flat_ones >>= 1) {
        if (flat_ones & 1) {
          fill(Tile<16>{16 * tile, y});
        } else {
          body(Tile<16>{16 * tile, y});
        }
      }
    }
    if (w % 16 != 0) body(Tile<8, 1>{w - 8, y});
  }
}

// The taps add up to 64, so a flat tile's first-pass values are 64 times its samples.
constexpr int kTapSum = 64;

template <class Tiles>
void luma_h_all_phases(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded, ConstPlane src,
                       int w, int h, Tiles flat) {
  const SampleFilters filter_samples;
  const auto filter = [=](auto tile) {
    const RowWindows<8> windows(tile, src);
    const Phases even = filter_samples(windows.even), odd = filter_samples(windows.odd);
    for (int phase = 0; phase < 3; ++phase) {
      const Words values = merge_columns(even[phase], odd[phase]);
      tile.store(dst[phase], values);
      tile.store(rounded[phase], round_to_samples(values));
    }
  };
  const auto fill = [=](auto tile) {
    const int sample = src(tile.x, tile.y);
    const __m128i values = splat16(kTapSum * sample);
    for (int phase = 0; phase < 3; ++phase) {
      tile.store(dst[phase], Words{values, values});
      tile.store(rounded[phase], _mm_set1_epi8(static_cast<char>(sample)));
    }
  };
  for_each_tile_by_rows(w, h, flat, filter, fill);
}

template <class Tiles>
void luma_v_8_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane src, int w, int h, Tiles flat) {
  const SampleFilters filter_samples;
  const auto filter = [=](auto tile) {
    Window<8> left, right;
    for (int i = 0; i < 8; ++i) {
      const Words samples = widen(tile.load(src.at(0, i - 3)));
      left[i] = samples.low;
      right[i] = samples.high;
    }
    const Phases low = filter_samples(left), high = filter_samples(right);
    for (int phase = 0; phase < 3; ++phase)
      tile.store(dst[phase], round_to_samples({low[phase], high[phase]}));
  };
  const auto fill = [=](auto tile) {
    const __m128i samples = _mm_set1_epi8(static_cast<char>(src(tile.x, tile.y)));
    for (int phase = 0; phase < 3; ++phase) tile.store(dst[phase], samples);
  };
  for_each_tile_by_rows(w, h, flat, filter, fill);
}

template <class Tiles>
void luma_v_16_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane16 src, int w, int h,
                               Tiles flat) {
  const auto filter = [=](auto tile) {
    const Phases low = filter_intermediates(src.at(tile.x, tile.y));
    const Phases high = tile.kWidth > 8 ? filter_intermediates(src.at(tile.x + 8, tile.y)) : low;
    for (int phase = 0; phase < 3; ++phase) {
      const __m128i centred = _mm_packs_epi16(low[phase], high[phase]);
      tile.store(dst[phase], _mm_xor_si128(centred, _mm_set1_epi8(-128)));
    }
  };
  const auto fill = [=](auto tile) {
    const __m128i samples = _mm_set1_epi8(static_cast<char>(src(tile.x, tile.y) / kTapSum));
    for (int phase = 0; phase < 3; ++phase) tile.store(dst[phase], samples);
  };
  for_each_tile_by_rows(w, h, flat, filter, fill);
}

}  // namespace

// Each pass comes twice, so that the loop without flat tiles stays as lean as it was.
void interp_luma_h_all_phases(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded,
                              ConstPlane src, int w, int h) {
  luma_h_all_phases(dst, rounded, src, w, h, NoFlatTiles{});
}
void interp_luma_h_all_phases_flat(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded,
                                   ConstPlane src, int w, int h, FlatTiles flat) {
  luma_h_all_phases(dst, rounded, src, w, h, flat);
}

void interp_luma_v_8_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane src, int w, int h) {
  luma_v_8_to_8_all_phases(dst, src, w, h, NoFlatTiles{});
}
void interp_luma_v_8_to_8_all_phases_flat(std::array<Plane, 3> dst, ConstPlane src, int w, int h,
                                          FlatTiles flat) {
  luma_v_8_to_8_all_phases(dst, src, w, h, flat);
}

void interp_luma_v_16_to_8_all_phases(std::array<Plane, 3> dst, ConstPlane16 src, int w, int h) {
  luma_v_16_to_8_all_phases(dst, src, w, h, NoFlatTiles{});
}
void interp_luma_v_16_to_8_all_phases_flat(std::array<Plane, 3> dst, ConstPlane16 src, int w, int h,
                                           FlatTiles flat) {
  luma_v_16_to_8_all_phases(dst, src, w, h, flat);
}

}  // namespace rizid
