// The 4x4 DCT and DST, forward and inverse: two products with a matrix, all in registers.
#pragma once

#include <emmintrin.h>

#include <array>
#include <cstdint>

#include "kernels/simd.h"
#include "records/plane.h"
#include "transform/coefficient_block.h"
#include "transform/transform_matrix.h"

namespace rizid {

// Sixteen 16-bit values in raster order, eight to a register.
struct Block4x4 {
  __m128i top;     // rows 0 and 1
  __m128i bottom;  // rows 2 and 3

  static Block4x4 load(const int16_t* from) { return {load_aligned(from), load_aligned(from + 8)}; }

  // With rows a, b, c and d, `even` is a0 c0 a1 c1 a2 c2 a3 c3 and `odd` is the same of b and d.
  // Interleaving those two gives a0 b0 c0 d0 a1 b1 c1 d1, the first two columns as rows.
  Block4x4 transposed() const {
    const __m128i even = _mm_unpacklo_epi16(top, bottom), odd = _mm_unpackhi_epi16(top, bottom);
    return {_mm_unpacklo_epi16(even, odd), _mm_unpackhi_epi16(even, odd)};
  }
};

struct Matrix4x4 {
  std::array<Factors, 4> left, right;  // the halves of each row

  template <class Entry>
  constexpr explicit Matrix4x4(Entry entry) {
    for (int i = 0; i < 4; ++i) {
      left[i] = Factors::pairs(entry(i, 0), entry(i, 1));
      right[i] = Factors::pairs(entry(i, 2), entry(i, 3));
    }
  }

  // Transforms each row of `block` into a column of the result.
  template <int kShift>
  Block4x4 apply(Block4x4 block) const {
    // The casts only relabel the bits. Each 32-bit lane is a pair of neighbouring values, so
    // `lefts` gathers columns 0 and 1 of all four rows, and `rights` columns 2 and 3.
    const __m128 top = _mm_castsi128_ps(block.top), bottom = _mm_castsi128_ps(block.bottom);
    const __m128i lefts = _mm_castps_si128(_mm_shuffle_ps(top, bottom, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i rights = _mm_castps_si128(_mm_shuffle_ps(top, bottom, _MM_SHUFFLE(3, 1, 3, 1)));
    // Four sums at once: row i of the matrix times each row of the block. They form row i of the
    // result, which is why the result comes out transposed.
    const auto row = [&](int i) {
      return _mm_add_epi32(multiply_pairs(lefts, left[i]), multiply_pairs(rights, right[i]));
    };
    return {round_and_pack<kShift>(row(0), row(1)), round_and_pack<kShift>(row(2), row(3))};
  }
};

inline constexpr Matrix4x4 kDct4x4([](int i, int j) { return dct_entry(4, i, j); });
inline constexpr Matrix4x4 kDst4x4([](int i, int j) { return dst_entry(i, j); });
// The inverse matrices are the transposes of the forward ones, hence the swapped indices.
inline constexpr Matrix4x4 kInverseDct4x4([](int i, int j) { return dct_entry(4, j, i); });
inline constexpr Matrix4x4 kInverseDst4x4([](int i, int j) { return dst_entry(j, i); });

template <const Matrix4x4& kMatrix>
inline void forward_4x4(int16_t* coefficients, const int16_t* residual) {
  // Each pass transposes, so after two of them the coefficients are in raster order again.
  // Everything is loaded before the first store, which is what allows working in place.
  const Block4x4 pass1 = kMatrix.apply<forward_shift1(4)>(Block4x4::load(residual));
  const Block4x4 pass2 = kMatrix.apply<forward_shift2(4)>(pass1);
  store_aligned(coefficients, pass2.top);
  store_aligned(coefficients + 8, pass2.bottom);
}

template <const Matrix4x4& kMatrix>
inline void inverse_4x4(Plane reconstruction, ConstPlane prediction, const int16_t* coefficients) {
  // Transposing first makes pass 1 run over the columns. The rounding between the passes makes
  // their order matter, and a decoder does the columns first.
  const Block4x4 pass1 = kMatrix.apply<kInverseShift1>(Block4x4::load(coefficients).transposed());
  const Block4x4 residual = kMatrix.apply<kInverseShift2>(pass1).transposed();
  const __m128i top = _mm_add_epi16(residual.top, widen_low(load_4x2(prediction)));
  const __m128i bottom = _mm_add_epi16(residual.bottom, widen_low(load_4x2(prediction.at(0, 2))));
  // The unsigned saturation clips the samples to 0..255.
  store_4x4(reconstruction, _mm_packus_epi16(top, bottom));
}

// The coefficients may take the place of the residual, the reconstruction that of the prediction.
inline constexpr auto fdct_4x4 = forward_4x4<kDct4x4>;
inline constexpr auto fdst_4x4 = forward_4x4<kDst4x4>;
inline constexpr auto idct_4x4 = inverse_4x4<kInverseDct4x4>;
inline constexpr auto idst_4x4 = inverse_4x4<kInverseDst4x4>;

}  // namespace rizid
