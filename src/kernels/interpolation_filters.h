// The interpolation filters (8.5.3.3.3), applied to 8-bit samples in 16-bit lanes.
#pragma once

#include <array>
#include <cstdint>
#include <type_traits>

#include "kernels/simd.h"
#include "kernels/tile.h"

namespace rizid {

// By fraction - 1.
inline constexpr std::array<std::array<int8_t, 8>, 3> kLumaTaps = {{
    {-1, 4, -10, 58, 17, -5, 1, 0},
    {-1, 4, -11, 40, 40, -11, 4, -1},
    {0, 1, -5, 17, 58, -10, 4, -1},
}};
inline constexpr std::array<std::array<int8_t, 4>, 7> kChromaTaps = {{
    {-2, 58, 10, -2},
    {-4, 54, 16, -2},
    {-6, 46, 28, -4},
    {-4, 36, 36, -4},
    {-4, 28, 46, -6},
    {-2, 16, 54, -4},
    {-2, 10, 58, -2},
}};

// How many of a filter's taps lie before the output position.
constexpr int taps_before(int tap_count) { return tap_count / 2 - 1; }

// The values under the taps, for eight outputs at once.
template <int kTapCount>
using Window = std::array<__m128i, kTapCount>;

// A constant factor in every lane. It is hidden from the compiler, which would turn one
// multiplication into as many as six shifts and additions.
template <int kFactor>
inline __m128i load_factor() {
  if constexpr (kFactor >= -1 && kFactor <= 1) return _mm_setzero_si128();  // never multiplied by
  static constexpr std::array<int16_t, 8> kLanes = {kFactor, kFactor, kFactor, kFactor,
                                                    kFactor, kFactor, kFactor, kFactor};
  const int16_t* volatile lanes = kLanes.data();
  return load16(lanes);
}

// The sum of vectors, each times its constant weight.
template <int... kWeights>
class WeightedSum {
 public:
  __m128i operator()(const std::array<__m128i, sizeof...(kWeights)>& terms) const {
    __m128i sum = _mm_setzero_si128();
    int i = 0;
    ((sum = add<kWeights>(sum, terms[i], factors_[i]), ++i), ...);
    return sum;
  }

 private:
  template <int kWeight>
  static __m128i add(__m128i sum, __m128i term, __m128i factor) {
    if constexpr (kWeight == 0) return sum;
    if constexpr (kWeight == 1) return _mm_add_epi16(sum, term);
    if constexpr (kWeight == -1) return _mm_sub_epi16(sum, term);
    return _mm_add_epi16(sum, _mm_mullo_epi16(term, factor));
  }

  std::array<__m128i, sizeof...(kWeights)> factors_ = {load_factor<kWeights>()...};
};

inline std::array<__m128i, 4> mirrored_sums(const Window<8>& window) {
  std::array<__m128i, 4> sums;
  for (int i = 0; i < 4; ++i) sums[i] = _mm_add_epi16(window[i], window[7 - i]);
  return sums;
}

template <int kFraction>
class LumaFilter {
 public:
  static constexpr int kTapCount = 8;

  __m128i operator()(const Window<8>& window) const {
    if constexpr (kSymmetric) {
      return sum_(mirrored_sums(window));
    } else {
      return sum_(window);
    }
  }

 private:
  static constexpr bool kSymmetric = kFraction == 2;
  static constexpr auto kTaps = kLumaTaps[kFraction - 1];

  std::conditional_t<
      kSymmetric, WeightedSum<kTaps[0], kTaps[1], kTaps[2], kTaps[3]>,
      WeightedSum<kTaps[0], kTaps[1], kTaps[2], kTaps[3], kTaps[4], kTaps[5], kTaps[6], kTaps[7]>>
      sum_;
};

// The windows of a tile's even and odd columns along their rows. They are the same vectors but for
// the first and the last.
template <int kTapCount>
struct RowWindows {
  Window<kTapCount> even, odd;

  template <class TileType>
  RowWindows(TileType tile, ConstPlane src) {
    const auto samples_under = [&](int tap) {
      return tile.load(src.at(tap - taps_before(kTapCount), 0));
    };
    for (int i = 0; i < kTapCount / 2; ++i) {
      const __m128i samples = samples_under(2 * i);
      even[2 * i] = even_columns(samples);
      even[2 * i + 1] = odd_columns(samples);
    }
    for (int i = 0; i < kTapCount - 1; ++i) odd[i] = even[i + 1];
    odd.back() = odd_columns(samples_under(kTapCount - 1));
  }
};

inline Words merge_columns(__m128i even, __m128i odd) {
  return {_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd)};
}

// Uni-prediction samples of 14-bit values. The addition saturates only where the result clips.
inline __m128i round_to_samples(Words values) {
  const auto round = [](__m128i v) { return _mm_srai_epi16(_mm_adds_epi16(v, splat16(32)), 6); };
  return _mm_packus_epi16(round(values.low), round(values.high));
}

}  // namespace rizid
