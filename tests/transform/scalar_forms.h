// The transforms and the quantiser, straight from their formulas. All blocks are in raster order.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "records/plane.h"
#include "records/quant_tables.h"
#include "transform/transform_matrix.h"
#include "transform/tu_residual.h"

namespace rizid::scalar {

// Aligned to 16 bytes, the size of an SSE2 register, because the vector transforms are handed the
// same type. Without an initialiser the elements are left indeterminate.
template <int N>
struct alignas(16) Block : std::array<int16_t, N * N> {};

template <int N>
using Matrix = std::array<std::array<int, N>, N>;

template <int N, class Entry>
constexpr Matrix<N> make_matrix(Entry entry) {
  Matrix<N> matrix{};
  for (int k = 0; k < N; ++k) {
    for (int n = 0; n < N; ++n) matrix[k][n] = entry(k, n);
  }
  return matrix;
}

template <int N>
inline constexpr auto kDct = make_matrix<N>([](int k, int n) { return dct_entry(N, k, n); });
inline constexpr auto kDst = make_matrix<4>(dst_entry);

inline int16_t sat16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}
// Halves round upwards: with a shift of 1, a sum of 5 gives 3 and -5 gives -2. Saturation comes
// after the shift.
inline int16_t descale(int64_t sum, int shift) { return sat16((sum + (1 << shift >> 1)) >> shift); }

inline int dot(const int* row, const int16_t* values, int count) {
  // At most 32 products of up to 90 * 32768 add up to about 94 million, so an int holds the sum.
  int sum = 0;
  for (int n = 0; n < count; ++n) sum += row[n] * values[n];
  return sum;
}

// With `folds` saturating butterflies in the second pass.
template <int N>
Block<N> forward(const Matrix<N>& matrix, ConstPlane source, ConstPlane prediction, int folds = 0) {
  // Stored as [u][y], so that each pass1[u] is one contiguous input for the second pass.
  int16_t pass1[N][N];
  for (int y = 0; y < N; ++y) {
    int16_t residual[N];
    for (int x = 0; x < N; ++x) residual[x] = sat16(source(x, y) - prediction(x, y));
    for (int u = 0; u < N; ++u) {
      pass1[u][y] = descale(dot(matrix[u].data(), residual, N), log2_of(N) - 1);
    }
  }
  Block<N> coefficients;
  for (int u = 0; u < N; ++u) {
    const auto put_rows = [&](int first, int step, const int16_t* values, int count) {
      for (int v = first; v < N; v += step) {
        coefficients[v * N + u] = descale(dot(matrix[v].data(), values, count), log2_of(N) + 6);
      }
    };
    int16_t* even = pass1[u];
    // Even rows of the DCT are symmetric and odd rows antisymmetric, so sums and differences of
    // mirrored values need just half of each row. The first fold settles rows 1, 3, 5 and so on,
    // the second rows 2, 6, 10 and so on. The DST has no such symmetry and needs 0 folds.
    for (int fold = 0; fold < folds; ++fold) {
      const int size = N >> fold;
      int16_t odd[N / 2];
      for (int k = 0; k < size / 2; ++k) {
        odd[k] = sat16(even[k] - even[size - 1 - k]);
        even[k] = sat16(even[k] + even[size - 1 - k]);
      }
      put_rows(1 << fold, 2 << fold, odd, size / 2);
    }
    put_rows(0, 1 << folds, even, N >> folds);
  }
  return coefficients;
}

// Sizes 16 and 32 are folded down to 8 values. Smaller ones are not folded, so fast and exact
// agree there.
constexpr int fast_folds(int size) { return size == 32 ? 2 : size == 16 ? 1 : 0; }

template <int N>
void inverse(const Matrix<N>& matrix, Plane reconstruction, ConstPlane prediction,
             const Block<N>& coefficients) {
  for (int y = 0; y < N; ++y) {
    int16_t stage1[N];
    for (int u = 0; u < N; ++u) {
      int sum = 0;
      for (int v = 0; v < N; ++v) sum += matrix[v][y] * coefficients[v * N + u];
      stage1[u] = descale(sum, 7);
    }
    for (int x = 0; x < N; ++x) {
      int sum = 0;
      for (int u = 0; u < N; ++u) sum += matrix[u][x] * stage1[u];
      reconstruction(x, y) =
          static_cast<uint8_t>(std::clamp(prediction(x, y) + ((sum + 2048) >> 12), 0, 255));
    }
  }
}

template <int N>
uint32_t quant(Block<N>& block, Plane16 levels, const int16_t* scales, int qp, bool i_slice) {
  const int qbits = 21 + qp / 6 - log2_of(N);
  const int offset = (i_slice ? 171 : 85) << (qbits - 9);
  uint32_t sum = 0;
  for (int i = 0; i < N * N; ++i) {
    const int magnitude = (std::abs(block[i]) * scales[i] + offset) >> qbits;
    block[i] = static_cast<int16_t>(block[i] < 0 ? -magnitude : magnitude);
    levels(i % N, i / N) = block[i];
    sum += magnitude;
  }
  return sum;
}

template <int N>
void dequant(Block<N>& block, const int16_t* scales, int qp) {
  for (int i = 0; i < N * N; ++i) {
    // Needs 64 bits, since the shift by qp / 6 can carry the product past 32. A level of 1 with a
    // scale of 1024 at QP 24 and N = 4 gives (16384 + 16) >> 5 = 512.
    block[i] = descale(int64_t{block[i]} * scales[i] << qp / 6, log2_of(N) + 3);
  }
}

struct TuSettings {
  // Already chosen by qp % 6; quant() and dequant() apply the remaining qp / 6 as a shift.
  const QuantTables::Scales& scales;
  int qp;
  bool i_slice;
  int folds;
};

// Returns the sum of the level magnitudes.
template <int N>
uint32_t code_tu(const Matrix<N>& matrix, const TuBlocks& blocks, const TuSettings& settings) {
  constexpr int kAt = QuantTables::offset(log2_of(N));
  Block<N> block = forward<N>(matrix, blocks.source, blocks.prediction, settings.folds);
  const uint32_t level_sum =
      quant<N>(block, blocks.levels, &settings.scales.quant[kAt], settings.qp, settings.i_slice);
  // Zero coefficients would give a zero residual in inverse(), so copying the prediction yields
  // the same samples.
  if (level_sum == 0) {
    for (int y = 0; y < N; ++y)
      std::copy_n(blocks.prediction.row(y), N, blocks.reconstruction.row(y));
  } else {
    dequant<N>(block, &settings.scales.dequant[kAt], settings.qp);
    inverse<N>(matrix, blocks.reconstruction, blocks.prediction, block);
  }
  return level_sum;
}

}  // namespace rizid::scalar
