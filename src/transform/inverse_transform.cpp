// Both stages take the frequencies four at a time, as far as the extent reaches. The even and the
// odd ones are summed apart, which yields each position together with its mirror image.
#include "transform/inverse_transform.h"

#include <algorithm>
#include <array>

#include "kernels/simd.h"
#include "transform/transform_matrix.h"

namespace rizid {
namespace {

// For the frequencies k to k + 3: the pairs (k, k + 2) and (k + 1, k + 3).
template <class T>
struct EvenOdd {
  T even, odd;
};

// Indexed by k / 4, then by vector. The vectors cover the first N / 2 positions, kPositions each.
template <int N, int kPositions>
constexpr auto kBasis = [] {
  std::array<std::array<EvenOdd<Factors>, N / 2 / kPositions>, N / 4> basis{};
  for (int k = 0; k < N; k += 4) {
    for (int i = 0; i < N / 2 / kPositions; ++i) {
      for (int lane = 0; lane < 8; ++lane) {
        const int position = i * kPositions + lane / 2 % kPositions;
        const int frequency = k + lane % 2 * 2;
        basis[k / 4][i].even.lanes[lane] = static_cast<int16_t>(dct_entry(N, frequency, position));
        basis[k / 4][i].odd.lanes[lane] =
            static_cast<int16_t>(dct_entry(N, frequency + 1, position));
      }
    }
  }
  return basis;
}();

// kCount vectors of 32-bit sums over the even and over the odd frequencies, rounding included.
template <int kCount, int kShift>
struct EvenOddSums {
  __m128i even[kCount], odd[kCount];

  // `terms(k)` gives the pairs of the k-th four frequencies, for k below `count`.
  template <class Basis, class Terms>
  EvenOddSums(const Basis& basis, int first_vector, int count, Terms terms) {
    for (int i = 0; i < kCount; ++i) {
      even[i] = rounding<kShift>();
      odd[i] = _mm_setzero_si128();
    }
    const auto add = [&](int k) {
      const EvenOdd<__m128i> pairs = terms(k);
      for (int i = 0; i < kCount; ++i) {
        const EvenOdd<Factors>& factors = basis[k][first_vector + i];
        even[i] = _mm_add_epi32(even[i], multiply_pairs(pairs.even, factors.even));
        odd[i] = _mm_add_epi32(odd[i], multiply_pairs(pairs.odd, factors.odd));
      }
    };
    add(0);  // often the only one, and cheaper outside the loop
    for (int k = 1; k < count; ++k) add(k);
  }

  __m128i direct(int i) const { return _mm_add_epi32(even[i], odd[i]); }
  __m128i mirrored(int i) const { return _mm_sub_epi32(even[i], odd[i]); }
};

// The vertical stage of one strip. Vector y of `out` gets row y in its low half and row N - 1 - y
// in its high half, the columns in the order 0, 2, 1, 3.
template <int N>
void transform_strip(__m128i* out, const int16_t* strip, int rows) {
  const auto pairs = [strip](int k) -> EvenOdd<__m128i> {
    constexpr int kEvenFirst = _MM_SHUFFLE(3, 1, 2, 0);
    const __m128i upper = load_aligned(strip + coefficient_index<N>(0, 4 * k));
    const __m128i lower = load_aligned(strip + coefficient_index<N>(0, 4 * k + 2));
    return {_mm_shuffle_epi32(_mm_unpacklo_epi16(upper, lower), kEvenFirst),
            _mm_shuffle_epi32(_mm_unpackhi_epi16(upper, lower), kEvenFirst)};
  };
  for (int y = 0; y < N / 2; y += 4) {
    const EvenOddSums<4, kInverseShift1> sums(kBasis<N, 1>, y, rows / 4, pairs);
    for (int i = 0; i < 4; ++i) {
      out[y + i] = shift_and_pack<kInverseShift1>(sums.direct(i), sums.mirrored(i));
    }
  }
}

// The horizontal stage of the row in half kHalf of each strip's vector; the strips are N / 2
// vectors apart.
template <int N, int kHalf>
inline void reconstruct_row(uint8_t* reconstruction, const uint8_t* prediction, const __m128i* row,
                            int strips) {
  constexpr int kCount = N / 8;
  const auto pairs = [row](int k) -> EvenOdd<__m128i> {
    constexpr int kEveryLane = _MM_SHUFFLE(1, 1, 1, 1);
    const __m128i values = row[k * N / 2];
    return {_mm_shuffle_epi32(values, 2 * kHalf * kEveryLane),
            _mm_shuffle_epi32(values, (2 * kHalf + 1) * kEveryLane)};
  };
  const EvenOddSums<kCount, kInverseShift2> sums(kBasis<N, 4>, 0, strips, pairs);

  __m128i quads[2 * kCount];
  for (int i = 0; i < kCount; ++i) {
    quads[i] = sums.direct(i);
    quads[2 * kCount - 1 - i] = _mm_shuffle_epi32(sums.mirrored(i), _MM_SHUFFLE(0, 1, 2, 3));
  }
  const auto add_residual = [&](int x, __m128i samples) {
    return _mm_adds_epi16(samples, shift_and_pack<kInverseShift2>(quads[x / 4], quads[x / 4 + 1]));
  };
  constexpr int kStep = std::min(N, 16);
  for (int x = 0; x < N; x += kStep) {
    const __m128i samples = load<kStep>(prediction + x);
    const __m128i low = add_residual(x, widen_low(samples));
    const __m128i high = kStep == 16 ? add_residual(x + 8, widen_high(samples)) : low;
    store<kStep>(reconstruction + x, _mm_packus_epi16(low, high));
  }
}

constexpr int round_shift(int value, int shift) { return (value + (1 << (shift - 1))) >> shift; }

}  // namespace

template <int N>
void idct(Plane reconstruction, ConstPlane prediction, const int16_t* coefficients, Extent extent) {
  const int strips = extent.columns / kStripWidth;
  __m128i stage1[N / kStripWidth * N / 2];
  for (int k = 0; k < strips; ++k) {
    transform_strip<N>(stage1 + k * N / 2, coefficients + coefficient_index<N>(k * kStripWidth, 0),
                       extent.rows);
  }
  for (int y = 0; y < N / 2; ++y) {
    const int mirror = N - 1 - y;
    reconstruct_row<N, 0>(reconstruction.row(y), prediction.row(y), stage1 + y, strips);
    reconstruct_row<N, 1>(reconstruction.row(mirror), prediction.row(mirror), stage1 + y, strips);
  }
}

template <int N>
void idct_dc(Plane reconstruction, ConstPlane prediction, int dc) {
  const int stage1 = round_shift(dc * dct_cosine(0), kInverseShift1);
  const int residual = round_shift(stage1 * dct_cosine(0), kInverseShift2);
  const __m128i raise = _mm_packus_epi16(splat16(residual), splat16(residual));
  const __m128i lower = _mm_packus_epi16(splat16(-residual), splat16(-residual));
  constexpr int kStep = std::min(N, 16);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; x += kStep) {
      const __m128i samples = load<kStep>(&prediction(x, y));
      store<kStep>(&reconstruction(x, y), _mm_subs_epu8(_mm_adds_epu8(samples, raise), lower));
    }
  }
}

template void idct<8>(Plane, ConstPlane, const int16_t*, Extent);
template void idct<16>(Plane, ConstPlane, const int16_t*, Extent);
template void idct<32>(Plane, ConstPlane, const int16_t*, Extent);
template void idct_dc<8>(Plane, ConstPlane, int);
template void idct_dc<16>(Plane, ConstPlane, int);
template void idct_dc<32>(Plane, ConstPlane, int);

}  // namespace rizid
