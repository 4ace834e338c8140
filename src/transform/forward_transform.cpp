#include "transform/forward_transform.h"

#include <algorithm>
#include <array>

#include "kernels/simd.h"
#include "transform/coefficient_block.h"
#include "transform/hankel_dct.h"
#include "transform/transform_matrix.h"

namespace rizid {
namespace {

// A fold turns a run into the sums and the differences of its mirrored samples. In the order
// 0, 1, 3, 2, 7, 6, 4, 5, ... mirrored samples lie half a run apart, fold after fold.
constexpr auto kFoldOrder = [] {
  std::array<int, 32> positions{};
  for (int half = 1; half < 32; half *= 2) {
    for (int i = 0; i < half; ++i) positions[half + i] = 2 * half - 1 - positions[i];
  }
  return positions;
}();

// How often the 32-bit transform folds where that cannot overflow; more would gain little.
template <int N>
constexpr int kQuickFolds = std::min(log2_of(N) - 2, 2);

// How often the fast second pass folds, overflow or not.
template <int N>
constexpr int kFastFolds = log2_of(N) - 3;

// Every kStep-th row of the kSize-point DCT from kFirst on, over kPairs pairs in fold order.
template <int kSize, int kFirst, int kStep, int kPairs>
constexpr auto kDctRows = [] {
  std::array<std::array<Factors, kPairs>, kSize / kStep> rows{};
  for (int i = 0; i < kSize / kStep; ++i) {
    const auto entry = [&](int n) { return dct_entry(kSize, kFirst + i * kStep, kFoldOrder[n]); };
    for (int j = 0; j < kPairs; ++j) rows[i][j] = Factors::pairs(entry(2 * j), entry(2 * j + 1));
  }
  return rows;
}();

template <size_t kRows, size_t kPairs>
inline void multiply_rows(__m128i* sums, int step, const __m128i* pairs,
                          const std::array<std::array<Factors, kPairs>, kRows>& rows) {
  for (size_t i = 0; i < kRows; ++i) {
    __m128i sum = multiply_pairs(pairs[0], rows[i][0]);
    for (size_t j = 1; j < kPairs; ++j) {
      sum = _mm_add_epi32(sum, multiply_pairs(pairs[j], rows[i][j]));
    }
    sums[i * step] = sum;
  }
}

// The N 32-bit sums of the DCT of four lanes. Each lane of `pairs` holds two neighbours of the fold
// order. The folds saturate.
template <int N, int kFolds, int kSize = N>
inline void folded_dct(__m128i* sums, const __m128i* pairs) {
  constexpr int kStep = N / kSize;
  if constexpr (kFolds == 0) {
    multiply_rows(sums, kStep, pairs, kDctRows<kSize, 0, 1, kSize / 2>);
  } else {
    constexpr int kPairs = kSize / 4;
    __m128i even[kPairs], odd[kPairs];
    for (int j = 0; j < kPairs; ++j) {
      even[j] = _mm_adds_epi16(pairs[j], pairs[kPairs + j]);
      odd[j] = _mm_subs_epi16(pairs[j], pairs[kPairs + j]);
    }
    multiply_rows(sums + kStep, 2 * kStep, odd, kDctRows<kSize, 1, 2, kPairs>);
    folded_dct<N, kFolds - 1, kSize / 2>(sums, even);
  }
}

// Columns x to x + 7 of the eight rows that start at `first` in fold order.
template <int N>
inline std::array<__m128i, 8> load_columns(const int16_t* residual, int x, int first) {
  std::array<__m128i, 8> tile;
  for (int i = 0; i < 8; ++i) tile[i] = load_aligned(residual + kFoldOrder[first + i] * N + x);
  transpose_8x8(tile);
  return tile;
}

// The first pass of eight rows whose sums fit 16 bits.
template <int N>
void transform_rows_narrow(int16_t* pass1, const int16_t* residual, int first) {
  __m128i columns[N];
  for (int x = 0; x < N; x += 8) {
    const auto tile = load_columns<N>(residual, x, first);
    for (int i = 0; i < 8; ++i) columns[kHankelSlot<N>[x + i]] = tile[i];
  }
  hankel_dct<N>(pass1 + first, columns);
}

// The first pass of any eight rows.
template <int N>
void transform_rows_wide(int16_t* pass1, const int16_t* residual, int first) {
  __m128i columns[N];
  for (int x = 0; x < N; x += 8) {
    const auto tile = load_columns<N>(residual, x, first);
    for (int i = 0; i < 8; ++i) columns[x + i] = tile[i];
  }
  __m128i low_pairs[N / 2], high_pairs[N / 2], low[N], high[N];
  for (int j = 0; j < N / 2; ++j) {
    const __m128i a = columns[kFoldOrder[2 * j]], b = columns[kFoldOrder[2 * j + 1]];
    low_pairs[j] = _mm_unpacklo_epi16(a, b);
    high_pairs[j] = _mm_unpackhi_epi16(a, b);
  }
  folded_dct<N, kQuickFolds<N>>(low, low_pairs);
  folded_dct<N, kQuickFolds<N>>(high, high_pairs);
  for (int u = 0; u < N; ++u) {
    store_aligned(pass1 + u * N + first, round_and_pack<forward_shift1(N)>(low[u], high[u]));
  }
}

// True only if no column of the strip has more energy than `limit`.
template <int N>
inline bool is_negligible(const int16_t* strip, int limit) {
  // The terms are shifted so that their sum fits 32 bits, which loses less than 1 of each.
  constexpr int kTerms = N / 2;
  constexpr int kShift = log2_of(kTerms);
  __m128i sums[kStripWidth] = {};
  for (int u = 0; u < kStripWidth; ++u) {
    for (int y = 0; y < N; y += 8) {
      const __m128i values = load_aligned(strip + u * N + y);
      sums[u] = _mm_add_epi32(sums[u], _mm_srli_epi32(_mm_madd_epi16(values, values), kShift));
    }
  }
  transpose_4x4(sums[0], sums[1], sums[2], sums[3]);
  const __m128i energies =
      _mm_add_epi32(_mm_add_epi32(sums[0], sums[1]), _mm_add_epi32(sums[2], sums[3]));
  const __m128i scaled_limit = _mm_set1_epi32((limit >> kShift) - kTerms);
  return _mm_movemask_epi8(_mm_cmpgt_epi32(energies, scaled_limit)) == 0;
}

template <int N, int kFolds>
void transform_strip(int16_t* coefficients, const int16_t* strip) {
  __m128i pairs[N / 2], sums[N];
  for (int j = 0; j < N / 2; j += 4) {
    for (int u = 0; u < kStripWidth; ++u) pairs[j + u] = load_aligned(strip + u * N + 2 * j);
    transpose_4x4(pairs[j], pairs[j + 1], pairs[j + 2], pairs[j + 3]);
  }
  folded_dct<N, kFolds>(sums, pairs);
  for (int v = 0; v < N; v += 2) {
    store_aligned(coefficients + coefficient_index<N>(0, v),
                  round_and_pack<forward_shift2(N)>(sums[v], sums[v + 1]));
  }
}

}  // namespace

template <int N>
void fdct_pass1(int16_t* pass1, const int16_t* residual, ResidualEnergy energy) {
  constexpr int kNarrowRow = energy_limit<N>(INT16_MAX - (1 << (forward_shift1(N) - 1)));
  static_assert(kNarrowRow < INT16_MAX);
  if (energy.row_bound <= kNarrowRow) {
    for (int first = 0; first < N; first += 8) transform_rows_narrow<N>(pass1, residual, first);
  } else {
    for (int first = 0; first < N; first += 8) transform_rows_wide<N>(pass1, residual, first);
  }
}

template <int N>
TransformedColumns fdct_pass2(int16_t* coefficients, const int16_t* pass1, SecondPass kind,
                              int negligible) {
  TransformedColumns columns{.count = N};
  while (columns.count > 0 &&
         is_negligible<N>(pass1 + (columns.count - kStripWidth) * N, negligible)) {
    columns.count -= kStripWidth;
  }
  for (int u = 0; u < columns.count; u += kStripWidth) {
    const int16_t* in = pass1 + u * N;
    int16_t* out = coefficients + coefficient_index<N>(u, 0);
    if (!any_exceeds<kStripWidth * N>(in, INT16_MAX >> kQuickFolds<N>)) {
      transform_strip<N, kQuickFolds<N>>(out, in);
    } else if (kind == SecondPass::kFast && kFastFolds<N> > 0) {
      transform_strip<N, kFastFolds<N>>(out, in);
      columns.exact = false;
    } else {
      transform_strip<N, 0>(out, in);
    }
  }
  return columns;
}

template void fdct_pass1<8>(int16_t*, const int16_t*, ResidualEnergy);
template void fdct_pass1<16>(int16_t*, const int16_t*, ResidualEnergy);
template void fdct_pass1<32>(int16_t*, const int16_t*, ResidualEnergy);
template TransformedColumns fdct_pass2<8>(int16_t*, const int16_t*, SecondPass, int);
template TransformedColumns fdct_pass2<16>(int16_t*, const int16_t*, SecondPass, int);
template TransformedColumns fdct_pass2<32>(int16_t*, const int16_t*, SecondPass, int);

}  // namespace rizid
