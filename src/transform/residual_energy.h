// The residual of a TU, and what its energy (the sum of squares) says about its transform.
//
// By the Cauchy-Schwarz inequality, the square of a pass's sum is at most the energy of its input
// times the energy of a row of the matrix. All limits here are proofs, not estimates.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/simd.h"
#include "records/plane.h"
#include "transform/coefficient_block.h"
#include "transform/transform_matrix.h"

namespace rizid {

struct ResidualEnergy {
  int total = 0;
  int row_bound = 0;  // no row has more, unless this reaches INT16_MAX
};

// Source minus prediction, in raster order.
template <int N>
inline ResidualEnergy form_residual(int16_t* residual, ConstPlane source, ConstPlane prediction) {
  const auto row_energy = [&](int y) {
    __m128i energy = _mm_setzero_si128();
    const auto put = [&](int x, __m128i from_source, __m128i from_prediction) {
      const __m128i difference = _mm_sub_epi16(from_source, from_prediction);
      store_aligned(residual + y * N + x, difference);
      energy = _mm_add_epi32(energy, _mm_madd_epi16(difference, difference));
    };
    if constexpr (N == 4) {  // and the row below
      put(0, widen_low(load_4x2(source.at(0, y))), widen_low(load_4x2(prediction.at(0, y))));
    } else if constexpr (N == 8) {
      put(0, widen_low(load8(source.row(y))), widen_low(load8(prediction.row(y))));
    } else {
      for (int x = 0; x < N; x += 16) {
        const __m128i a = load16(&source(x, y)), b = load16(&prediction(x, y));
        put(x, widen_low(a), widen_low(b));
        put(x + 8, widen_high(a), widen_high(b));
      }
    }
    return energy;
  };

  constexpr int kRowsPerVector = N == 4 ? 2 : 1;
  __m128i total = _mm_setzero_si128(), peaks = _mm_setzero_si128();
  for (int y = 0; y < N; y += 2 * kRowsPerVector) {
    const __m128i upper = row_energy(y), lower = row_energy(y + kRowsPerVector);
    total = _mm_add_epi32(total, _mm_add_epi32(upper, lower));
    peaks = _mm_max_epi16(peaks, _mm_packs_epi32(upper, lower));
  }
  peaks = _mm_unpacklo_epi16(_mm_max_epi16(peaks, high_half(peaks)), _mm_setzero_si128());
  return {static_cast<int>(sum_lanes32(total)), static_cast<int>(sum_lanes32(peaks))};
}

// The largest energy of a row of the N-point matrices.
template <int N>
inline constexpr int64_t kBasisEnergy = [] {
  int largest = 0;
  for (int k = 0; k < N; ++k) {
    int dct = 0, dst = 0;
    for (int n = 0; n < N; ++n) {
      dct += dct_entry(N, k, n) * dct_entry(N, k, n);
      if (N == 4) dst += dst_entry(k, n) * dst_entry(k, n);
    }
    largest = std::max({largest, dct, dst});
  }
  return largest;
}();

// The energy up to which no sum of an N-point pass exceeds `magnitude`.
template <int N>
constexpr int64_t energy_limit(int64_t magnitude) {
  return magnitude * magnitude / kBasisEnergy<N>;
}

// The energies up to which no coefficient's magnitude exceeds a dead zone.
struct NegligibleEnergy {
  int column = 0;    // of the first-pass values of one horizontal frequency
  int residual = 0;  // of the whole residual
};

template <int N>
constexpr NegligibleEnergy negligible_energy(int dead_zone) {
  const int64_t pass2_sum = (int64_t{2 * dead_zone + 1} << (forward_shift2(N) - 1)) - 1;
  // Rounding moves each first-pass value by up to 1/2, and so a second-pass sum by up to half the
  // magnitudes of a matrix row, which add up to 64 N at most.
  const int64_t unrounded_sum = (pass2_sum - 32 * N) << forward_shift1(N);
  return {static_cast<int>(energy_limit<N>(pass2_sum)),
          static_cast<int>(energy_limit<N>(unrounded_sum) / kBasisEnergy<N>)};
}

}  // namespace rizid
