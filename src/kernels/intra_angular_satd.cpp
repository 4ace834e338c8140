#include "kernels/intra_angular_satd.h"

#include <algorithm>
#include <cstdint>

#include "kernels/hadamard.h"
#include "kernels/intra_angles.h"
#include "kernels/simd.h"
#include "kernels/transpose.h"

namespace rizid {
namespace {

// Four samples of each array, alternating, as 16-bit lanes.
inline __m128i load_pairs(const uint8_t* vertical, const uint8_t* horizontal) {
  return widen_low(_mm_unpacklo_epi8(load4(vertical), load4(horizontal)));
}

inline __m128i reverse_pairs(__m128i v) { return _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)); }

// 32 times the fraction of a position, in every lane.
alignas(16) constexpr auto kWeights = [] {
  std::array<std::array<int16_t, 8>, 32> weights{};
  for (int fraction = 0; fraction < 32; ++fraction) {
    weights[fraction].fill(static_cast<int16_t>(32 * fraction));
  }
  return weights;
}();

// Both functions take row(y), already transformed along the row, and give vectors whose halves add
// up to the SATDs. This one is for two 4x4 blocks, one in each half.
template <class Row>
inline __m128i satd_of_two_blocks(Row row) {
  const auto two_rows = [&](int y) {
    std::array rows = {row(y), row(y + 1)};
    for (int x = 0; x < 4; ++x) butterfly(rows[0][x], rows[1][x]);
    return rows;
  };
  const auto upper = two_rows(0), lower = two_rows(2);
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      sum = _mm_add_epi16(sum, larger_magnitude(upper[y][x], lower[y][x]));
    }
  }
  return sum;
}

// For one block that is spread over both halves, between which the last stage runs.
template <class Row>
inline __m128i satd_of_one_block(Row row) {
  std::array<__m128i, 4> p, q;
  for (int y = 0; y < 4; ++y) {
    const auto columns = row(y);
    p[y] = columns[0];
    q[y] = columns[1];
  }
  hadamard4(p);
  hadamard4(q);
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) {
    const __m128i left = _mm_unpacklo_epi64(p[y], q[y]), right = _mm_unpackhi_epi64(p[y], q[y]);
    sum = _mm_add_epi16(sum, larger_magnitude(left, right));
  }
  return sum;
}

// The comparison is signed. The sums stay far below 2^31, so a larger limit can be lowered to the
// largest signed value without changing what the comparison finds.
inline __m128i signed_limit(uint32_t limit) {
  return _mm_set1_epi32(static_cast<int32_t>(std::min<uint32_t>(limit, INT32_MAX)));
}

inline bool all_exceed(__m128i sums, __m128i limit) {
  return _mm_movemask_epi8(_mm_cmpgt_epi32(sums, limit)) == 0xffff;
}

}  // namespace

template <int kSize>
AngularSatd<kSize>::AngularSatd(ConstPlane source) {
  uint8_t columns[kSize][kSize];
  transpose<kSize>({columns[0], kSize}, source);
  for (int y = 0; y < kSize; ++y) {
    const auto pairs = [&](int x) { return load_pairs(&source(x, y), &columns[y][x]); };
    if constexpr (kSize == 4) {
      const __m128i plain = pairs(0), mirrored = reverse_pairs(plain);
      const __m128i left = _mm_unpacklo_epi32(plain, mirrored);
      const __m128i right = _mm_unpackhi_epi32(plain, mirrored);
      source_[y][0] = _mm_unpacklo_epi64(left, right);
      source_[y][1] = _mm_unpackhi_epi64(left, right);
    } else {
      for (int x = 0; x < kHalf; x += 4) {
        std::array views = {pairs(x), reverse_pairs(pairs(kSize - 4 - x)), pairs(kHalf + x),
                            reverse_pairs(pairs(kHalf - 4 - x))};
        transpose_4x4(views[0], views[1], views[2], views[3]);
        for (int i = 0; i < 4; ++i) source_[y][x + i] = views[i];
      }
    }
  }
}

// Mirrored, a side runs back to the corner, which lands at index kSize.
template <int kSize>
void AngularSatd<kSize>::set_reference(const uint8_t* top, const uint8_t* left) {
  const auto pairs = [=](int i) { return load_pairs(top + i, left + i); };
  for (int i = 0; i < kSize; i += 4) {
    store16(plain_ + i, pairs(i));
    store16(plain_ + kSize + i, pairs(kSize + i));
    store16(mirrored_ + i, reverse_pairs(pairs(kSize - 4 - i)));
    store16(mirrored_ + kSize + i, splat16(top[-1]));
    store16(other_side_ + i, load_pairs(left + i, top + i));
  }
  plain_[2 * kSize] = mirrored_[2 * kSize] = {};  // only ever given a weight of zero
  prepare_interpolation(0, kHalf - 1);
}

// Continues the mirrored references beyond the corner, as the negative angles of a tilt need them.
template <int kSize>
inline void AngularSatd<kSize>::project(int tilt) {
  const int count = projected_count(kSize, tilt);
  for (int distance = 1; distance <= count; ++distance) {
    mirrored_[kSize + distance] = other_side_[projected_index(tilt, distance)];
  }
  prepare_interpolation(kHalf, kHalf + count);
}

template <int kSize>
inline void AngularSatd<kSize>::prepare_interpolation(int first, int last) {
  const auto views = [this](int i) {
    return _mm_unpacklo_epi32(load4(plain_ + i), load4(mirrored_ + i));
  };
  const auto halves = [&](int i) { return _mm_unpacklo_epi64(views(i), views(kHalf + i)); };
  __m128i samples = halves(first);
  for (int i = first; i <= last; ++i) {
    const __m128i next = halves(i + 1);
    doubled_[i] = _mm_add_epi16(samples, samples);
    steps_[i] = _mm_slli_epi16(_mm_add_epi16(_mm_sub_epi16(next, samples), splat16(256)), 7);
    samples = next;
  }
}

// The residuals of up to four columns from (x, y) on, transformed along the row.
//
// The product is (step + 256) * fraction / 16, and averaging halves and rounds it as the standard
// does. The 256 that keeps the step unsigned leaves each sample 8 * fraction too high, which only
// the sum of the columns has to be cleared of.
template <int kSize>
inline auto AngularSatd<kSize>::residuals(int x, int y, int angle) const {
  const int position = (y + 1) * angle;
  const int from = x + (position >> 5);
  const __m128i weight = load_aligned(&kWeights[position & 31]);
  std::array<__m128i, std::min(kHalf, 4)> columns;
  for (int i = 0; i < std::ssize(columns); ++i) {
    const __m128i share = _mm_mulhi_epu16(weight, steps_[from + i]);
    columns[i] = _mm_sub_epi16(_mm_avg_epu16(share, doubled_[from + i]), source_[y][x + i]);
  }
  if constexpr (kSize == 4) {
    butterfly(columns[0], columns[1]);
    columns[0] = _mm_sub_epi16(columns[0], _mm_srli_epi16(weight, 1));
  } else {
    hadamard4(columns);
    columns[0] = _mm_sub_epi16(columns[0], weight);
  }
  return columns;
}

template <int kSize>
std::array<uint32_t, 4> AngularSatd<kSize>::measure(int tilt, uint32_t limit) {
  project(tilt);
  const int angle = kAngleOfTilt[tilt];
  const __m128i bound = signed_limit(limit);
  __m128i sums = _mm_setzero_si128();
  // The rows farthest from the references differ most, so they pass the limit soonest.
  for (int top = kSize - 4; top >= 0; top -= 4) {
    __m128i strip = _mm_setzero_si128();  // at most 8160 for each of up to eight blocks
    // GCC unrolls two steps, whose values then no longer fit in the registers; as a loop, 16x16
    // blocks take some 15 % fewer instructions.
#pragma GCC unroll 1
    for (int x = 0; x < kHalf; x += 4) {
      const auto row = [&](int y) { return residuals(x, top + y, angle); };
      if constexpr (kSize == 4) {
        strip = satd_of_one_block(row);
      } else {
        strip = _mm_add_epi16(strip, satd_of_two_blocks(row));
      }
    }
    strip = _mm_add_epi16(strip, high_half(strip));
    sums = _mm_add_epi32(sums, _mm_unpacklo_epi16(strip, _mm_setzero_si128()));
    if (top > 0 && all_exceed(sums, bound)) break;
  }
  std::array<uint32_t, 4> satds;
  store16(satds.data(), sums);
  return satds;
}

template class AngularSatd<4>;
template class AngularSatd<8>;
template class AngularSatd<16>;
template class AngularSatd<32>;

}  // namespace rizid
