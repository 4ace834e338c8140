// The DCT in wrapping 16-bit lanes, with a third of the multiplications of a partial butterfly.
//
// The odd rows of an N-point DCT matrix hold cos(f p pi / 2N) for odd f and p. Up to its sign,
// every odd number is a power of 5 modulo 4N. So with frequencies and positions both taken in the
// order of those powers, entry (i, j) depends on i + j alone: the matrix is a Hankel matrix, and
// its product with a vector splits into three products of half the size instead of four.
//
// These are integer identities, so they hold modulo 2^16: however the intermediate values wrap, a
// sum that fits 16 bits comes out exact.
#pragma once

#include <emmintrin.h>

#include <array>

#include "kernels/simd.h"
#include "transform/coefficient_block.h"
#include "transform/transform_matrix.h"

namespace rizid {

// 5^exponent as an angle of the `size`-point DCT: an odd number below 2 * size.
constexpr int power_of_five(int exponent, int size) {
  int power = 1;
  for (int i = 0; i < exponent; ++i) power = power * 5 % (4 * size);
  return reduce_angle(power, 2 * size);
}

// Where hankel_dct wants the samples of each position.
template <int N>
inline constexpr auto kHankelSlot = [] {
  std::array<int, N> slots{};
  for (int j = 0; j < N; ++j) slots[power_of_five(j, N) / 2] = j;
  return slots;
}();

// A Hankel matrix [A B; B C], as the parts that multiply() needs.
template <int kSize>
struct HankelMatrix {
  static constexpr int kHalf = kSize / 2;
  HankelMatrix<kHalf> b, a_minus_b, c_minus_b;

  // `entry(i + j)` is the entry in row i and column j.
  template <class Entry>
  constexpr explicit HankelMatrix(Entry entry)
      : b([=](int k) { return entry(k + kHalf); }),
        a_minus_b([=](int k) { return entry(k) - entry(k + kHalf); }),
        c_minus_b([=](int k) { return entry(k + kSize) - entry(k + kHalf); }) {}

  void multiply(__m128i* out, const __m128i* in) const {
    __m128i sums[kHalf], shared[kHalf];
    for (int j = 0; j < kHalf; ++j) sums[j] = _mm_add_epi16(in[j], in[kHalf + j]);
    b.multiply(shared, sums);
    a_minus_b.multiply(out, in);
    for (int i = 0; i < kHalf; ++i) out[i] = _mm_add_epi16(out[i], shared[i]);
    c_minus_b.multiply(out + kHalf, in + kHalf);
    for (int i = 0; i < kHalf; ++i) out[kHalf + i] = _mm_add_epi16(out[kHalf + i], shared[i]);
  }
};

template <>
struct HankelMatrix<1> {
  Factors factor;

  template <class Entry>
  constexpr explicit HankelMatrix(Entry entry) : factor(Factors::pairs(entry(0), entry(0))) {}

  void multiply(__m128i* out, const __m128i* in) const {
    *out = _mm_mullo_epi16(*in, factor.vector());
  }
};

// The odd rows of the kSize-point DCT, over the differences of mirrored samples. Defined out of
// sight: a compiler that knows the factors turns each multiplication into slower shifts and adds.
template <int kSize>
struct OddRows {
  static const HankelMatrix<kSize / 2> kMatrix;
};
extern template struct OddRows<2>;
extern template struct OddRows<4>;
extern template struct OddRows<8>;
extern template struct OddRows<16>;
extern template struct OddRows<32>;

// The frequency that each row of OddRows yields; a negative one yields that frequency negated.
template <int kSize>
inline constexpr auto kOddFrequencies = [] {
  std::array<int, kSize / 2> frequencies{};
  for (int i = 0; i < kSize / 2; ++i) {
    const int angle = power_of_five(i, kSize);
    frequencies[i] = angle < kSize ? angle : angle - 2 * kSize;
  }
  return frequencies;
}();

// The first pass of the N-point forward DCT over eight lanes, rounded and shifted. `in` is in the
// order of kHankelSlot; frequency u goes to out + u * N.
template <int N, int kSize = N>
inline void hankel_dct(int16_t* out, const __m128i* in) {
  constexpr int kShift = forward_shift1(N);
  const __m128i round = splat16(1 << (kShift - 1));
  const auto put = [out](int frequency, __m128i rounded_sum) {
    store_aligned(out + frequency * (N / kSize) * N, _mm_srai_epi16(rounded_sum, kShift));
  };
  if constexpr (kSize == 1) {
    put(0, _mm_add_epi16(round, _mm_mullo_epi16(*in, splat16(dct_cosine(0)))));
  } else {
    constexpr int kHalf = kSize / 2;
    __m128i even[kHalf], odd[kHalf], sums[kHalf];
    for (int j = 0; j < kHalf; ++j) {
      even[j] = _mm_add_epi16(in[j], in[kHalf + j]);
      odd[j] = _mm_sub_epi16(in[j], in[kHalf + j]);
    }
    hankel_dct<N, kHalf>(out, even);
    OddRows<kSize>::kMatrix.multiply(sums, odd);
    for (int i = 0; i < kHalf; ++i) {
      const int frequency = kOddFrequencies<kSize>[i];
      if (frequency > 0) {
        put(frequency, _mm_add_epi16(round, sums[i]));
      } else {
        put(-frequency, _mm_sub_epi16(round, sums[i]));
      }
    }
  }
}

}  // namespace rizid
