// The matrices of the transforms (8.6.4.2), and the arithmetic that all their passes share.
#pragma once

#include <emmintrin.h>

#include <array>
#include <bit>
#include <cstdint>

namespace rizid {

constexpr int log2_of(int power_of_two) {
  return std::countr_zero(static_cast<unsigned>(power_of_two));
}

// An angle of `half_turn` is pi. Returns the angle from 0 to pi that has the same cosine.
constexpr int reduce_angle(int angle, int half_turn) {
  angle %= 2 * half_turn;
  return angle > half_turn ? 2 * half_turn - angle : angle;
}

// The standard's integer for 64 sqrt(2) cos(angle pi / 64); 64 for the DC's angle of 0.
constexpr int dct_cosine(int angle) {
  constexpr std::array kQuarterWave = {64, 90, 90, 90, 89, 88, 87, 85, 83, 82, 80,
                                       78, 75, 73, 70, 67, 64, 61, 57, 54, 50, 46,
                                       43, 38, 36, 31, 25, 22, 18, 13, 9,  4,  0};
  angle = reduce_angle(angle, 64);
  return angle <= 32 ? kQuarterWave[angle] : -kQuarterWave[64 - angle];
}

constexpr int dct_entry(int size, int frequency, int position) {
  return dct_cosine(32 / size * frequency * (2 * position + 1));
}

constexpr int dst_entry(int frequency, int position) {
  constexpr int kMatrix[4][4] = {
      {29, 55, 74, 84}, {74, 74, 0, -74}, {84, -29, -74, 55}, {55, -84, 74, -29}};
  return kMatrix[frequency][position];
}

constexpr int forward_shift1(int size) { return log2_of(size) - 1; }
constexpr int forward_shift2(int size) { return log2_of(size) + 6; }
inline constexpr int kInverseShift1 = 7;
inline constexpr int kInverseShift2 = 12;

// The factors of one vector multiplication, in a form that can be computed at compile time.
struct alignas(16) Factors {
  std::array<int16_t, 8> lanes{};

  // For _mm_madd_epi16: the same two factors in every 32-bit lane.
  static constexpr Factors pairs(int first, int second) {
    Factors factors;
    for (int i = 0; i < 8; ++i) factors.lanes[i] = static_cast<int16_t>(i % 2 ? second : first);
    return factors;
  }

  __m128i vector() const { return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes.data())); }
};

inline __m128i multiply_pairs(__m128i pairs, const Factors& factors) {
  return _mm_madd_epi16(factors.vector(), pairs);
}

template <int kShift>
inline __m128i rounding() {
  return _mm_set1_epi32(1 << (kShift - 1));
}

// Eight 32-bit sums that include their rounding, shifted and saturated to 16 bits.
template <int kShift>
inline __m128i shift_and_pack(__m128i low, __m128i high) {
  return _mm_packs_epi32(_mm_srai_epi32(low, kShift), _mm_srai_epi32(high, kShift));
}

template <int kShift>
inline __m128i round_and_pack(__m128i low, __m128i high) {
  return shift_and_pack<kShift>(_mm_add_epi32(low, rounding<kShift>()),
                                _mm_add_epi32(high, rounding<kShift>()));
}

}  // namespace rizid
