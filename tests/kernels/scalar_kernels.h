// The sample kernels written straight from their formulas: what the tests compare with and the
// benchmarks race against.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>

#include "records/plane.h"

namespace rizid::scalar {

inline uint8_t clip_sample(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Visits samples row by row and casts what value_at returns to T without clipping, so a caller
// whose values can leave T's range must clip first. A plane works as value_at too, because it is
// called with (x, y); copy_block relies on that.
template <class T, class ValueAt>
void generate(PlaneView<T> dst, int w, int h, ValueAt value_at) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) dst(x, y) = static_cast<T>(value_at(x, y));
  }
}

template <class TermAt>
uint32_t sum(int w, int h, TermAt term_at) {
  uint32_t total = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) total += term_at(x, y);
  }
  return total;
}

// Copies

inline void copy_block(Plane dst, ConstPlane src, int w, int h) { generate(dst, w, h, src); }

// Distortion

inline uint32_t sad(ConstPlane a, ConstPlane b, int w, int h) {
  return sum(w, h, [=](int x, int y) { return std::abs(a(x, y) - b(x, y)); });
}

inline uint32_t sad_of_average(ConstPlane source, ConstPlane a, ConstPlane b, int w, int h) {
  return sum(w, h,
             [=](int x, int y) { return std::abs(source(x, y) - ((a(x, y) + b(x, y) + 1) >> 1)); });
}

inline uint32_t ssd(ConstPlane a, ConstPlane b, int w, int h) {
  return sum(w, h, [=](int x, int y) { return (a(x, y) - b(x, y)) * (a(x, y) - b(x, y)); });
}

inline std::array<int, 4> hadamard(int p, int q, int r, int s) {
  return {(p + q) + (r + s), (p - q) + (r - s), (p + q) - (r + s), (p - q) - (r - s)};
}

// Transforms the rows of the difference, then the columns, and halves the sum of magnitudes. A
// difference of 1 everywhere leaves one coefficient of 16, so the result is 8. The halving drops
// nothing: the coefficients add up to 16 times the first difference, which makes the sum of their
// magnitudes even.
inline uint32_t satd_4x4(ConstPlane a, ConstPlane b) {
  std::array<std::array<int, 4>, 4> rows;
  for (int y = 0; y < 4; ++y) {
    const auto d = [&](int x) { return a(x, y) - b(x, y); };
    rows[y] = hadamard(d(0), d(1), d(2), d(3));
  }
  uint32_t total = 0;
  for (int x = 0; x < 4; ++x) {
    for (int c : hadamard(rows[0][x], rows[1][x], rows[2][x], rows[3][x])) total += std::abs(c);
  }
  return total >> 1;
}

inline uint32_t satd(ConstPlane a, ConstPlane b, int w, int h) {
  return sum(w / 4, h / 4, [=](int x, int y) {
    return scalar::satd_4x4(a.at(4 * x, 4 * y), b.at(4 * x, 4 * y));
  });
}

inline float variance(ConstPlane block, int size) {
  const uint64_t count = size * size, total = sum(size, size, block);
  const uint64_t squares = sum(size, size, [=](int x, int y) { return block(x, y) * block(x, y); });
  return static_cast<float>(squares - total * total / count) / static_cast<float>(count);
}

// Interpolation

inline constexpr int kLumaFilter[4][8] = {{0, 0, 0, 64, 0, 0, 0, 0},
                                          {-1, 4, -10, 58, 17, -5, 1, 0},
                                          {-1, 4, -11, 40, 40, -11, 4, -1},
                                          {0, 1, -5, 17, 58, -10, 4, -1}};
// Indexed by the fraction in eighths of a sample; the taps of a row add up to 64.
inline constexpr int kChromaFilter[8][4] = {{0, 64, 0, 0},    {-2, 58, 10, -2}, {-4, 54, 16, -2},
                                            {-6, 46, 28, -4}, {-4, 36, 36, -4}, {-4, 28, 46, -6},
                                            {-2, 16, 54, -4}, {-2, 10, 58, -2}};

// The sample that at points to meets tap kTaps / 2 - 1, so 8 taps read from 3 steps before it to 4
// after, and 4 taps from 1 before to 2 after. The source needs that margin around the block.
template <int kTaps, class T>
int filter(const int (&taps)[kTaps], const T* at, ptrdiff_t step) {
  int total = 0;
  for (int i = 0; i < kTaps; ++i) total += taps[i] * at[(i + 1 - kTaps / 2) * step];
  return total;
}

template <int kPhases, int kTaps>
void interpolate(const int (&filters)[kPhases][kTaps], Plane16 dst, ConstPlane src, int fx, int fy,
                 int w, int h) {
  // Whole positions are scaled by 64 as well, so that rounding and averaging find one scale: 255
  // becomes 16320.
  if (fx == 0 && fy == 0) return generate(dst, w, h, [=](int x, int y) { return src(x, y) << 6; });
  if (fx == 0 || fy == 0) {
    const ptrdiff_t step = fx ? 1 : src.stride;
    return generate(dst, w, h,
                    [&](int x, int y) { return filter(filters[fx + fy], &src(x, y), step); });
  }
  constexpr int kAbove = kTaps / 2 - 1;
  // Room for a width of 64 and a height of 64 plus the kTaps - 1 extra rows of the first pass; a
  // larger block would overrun it.
  int16_t storage[64 * (64 + kTaps)];
  const Plane16 rows{storage, 64};
  interpolate(filters, rows, src.at(0, -kAbove), fx, 0, w, h + kTaps - 1);
  generate(dst, w, h, [&](int x, int y) {
    // The shift takes out the second pass's gain of 64. The bound matters when both fractions are
    // a half: the first pass reaches 88 * 255 = 22440 and -24 * 255 = -6120, and the second then
    // (88 * 22440 + 24 * 6120) >> 6 = 33150, which int16_t can't hold.
    return std::min(filter(filters[fy], &rows(x, y + kAbove), rows.stride) >> 6, 32767);
  });
}

inline void interp_luma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h) {
  interpolate(kLumaFilter, dst, src, fx, fy, w, h);
}

inline void interp_chroma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h) {
  interpolate(kChromaFilter, dst, src, fx, fy, w, h);
}

inline void interp_round(Plane dst, ConstPlane16 src, int w, int h) {
  generate(dst, w, h, [=](int x, int y) { return clip_sample((src(x, y) + 32) >> 6); });
}

inline void interp_bi_average_16(Plane dst, ConstPlane16 a, ConstPlane16 b, int w, int h) {
  generate(dst, w, h, [=](int x, int y) { return clip_sample((a(x, y) + b(x, y) + 64) >> 7); });
}

// Averages samples that were already rounded, so it can differ from the 16-bit form: 100.5 and 100
// give (101 + 100 + 1) >> 1 = 101 here, but (6432 + 6400 + 64) >> 7 = 100 there.
inline void interp_bi_average_8(Plane dst, ConstPlane a, ConstPlane b, int w, int h) {
  generate(dst, w, h, [=](int x, int y) { return (a(x, y) + b(x, y) + 1) >> 1; });
}

inline void interp_luma_h_all_phases(std::array<Plane16, 3> dst, std::array<Plane, 3> rounded,
                                     ConstPlane src, int w, int h) {
  for (int i = 0; i < 3; ++i) {
    interpolate(kLumaFilter, dst[i], src, i + 1, 0, w, h);
    interp_round(rounded[i], dst[i], w, h);
  }
}

// From 8-bit samples or from 16-bit first-pass values.
template <class T>
void interp_luma_v_all_phases(std::array<Plane, 3> dst, PlaneView<const T> src, int w, int h) {
  // 16-bit input carries the first pass's factor of 64, which is shifted out before the final
  // rounding.
  constexpr int kSecondShift = sizeof(T) == 1 ? 0 : 6;
  for (int i = 0; i < 3; ++i) {
    generate(dst[i], w, h, [&](int x, int y) {
      const int value = filter(kLumaFilter[i + 1], &src(x, y), src.stride) >> kSecondShift;
      return clip_sample((value + 32) >> 6);
    });
  }
}

// Intra prediction

inline void intra_pred_dc(Plane dst, const uint8_t* top, const uint8_t* left, int n,
                          bool edge_filter) {
  const int dc = (sum(n, 1, [=](int i, int) { return top[i] + left[i]; }) + n) / (2 * n);
  generate(dst, n, n, [=](int, int) { return dc; });
  if (!edge_filter || n == 32) return;
  generate(dst, n, 1, [=](int x, int) { return (top[x] + 3 * dc + 2) >> 2; });
  generate(dst, 1, n, [=](int, int y) { return (left[y] + 3 * dc + 2) >> 2; });
  // Comes last because both edge passes have written the corner with their own formula.
  dst(0, 0) = static_cast<uint8_t>((top[0] + left[0] + 2 * dc + 2) >> 2);
}

// n must be a power of two: the four weights add up to 2 * n, and the shift divides by just that.
// Both top[n] and left[n], one past the block's edge, are read.
inline void intra_pred_planar(Plane dst, const uint8_t* top, const uint8_t* left, int n) {
  const int shift = std::countr_zero(static_cast<unsigned>(n)) + 1;
  generate(dst, n, n, [=](int x, int y) {
    const int horizontal = (n - 1 - x) * left[y] + (x + 1) * top[n];
    const int vertical = (n - 1 - y) * top[x] + (y + 1) * left[n];
    return (horizontal + vertical + n) >> shift;
  });
}

// Splits the displacement into whole samples and 32nds. For angle -26 and away 0 the whole part is
// -1 and the fraction 6, so main must be readable before its start. r[1] is read even when the
// fraction is 0.
inline int angular_sample(const uint8_t* main, int angle, int along, int away) {
  const int position = (away + 1) * angle, fraction = position & 31;
  const uint8_t* r = main + (position >> 5) + along;
  return ((32 - fraction) * r[0] + fraction * r[1] + 16) >> 5;
}

inline void intra_pred_angular_ver(Plane dst, const uint8_t* main, int n, int angle) {
  generate(dst, n, n, [=](int x, int y) { return angular_sample(main, angle, x, y); });
}

inline void intra_pred_angular_hor(Plane dst, const uint8_t* main, int n, int angle) {
  generate(dst, n, n, [=](int x, int y) { return angular_sample(main, angle, y, x); });
}

inline void intra_pred_vertical(Plane dst, const uint8_t* top, const uint8_t* left, int n,
                                bool edge_filter) {
  generate(dst, n, n, [=](int x, int) { return top[x]; });
  if (!edge_filter || n == 32) return;
  generate(dst, 1, n,
           [=](int, int y) { return clip_sample(top[0] + ((left[y] - left[-1]) >> 1)); });
}

inline void intra_pred_horizontal(Plane dst, const uint8_t* top, const uint8_t* left, int n,
                                  bool edge_filter) {
  generate(dst, n, n, [=](int, int y) { return left[y]; });
  if (!edge_filter || n == 32) return;
  generate(dst, n, 1, [=](int x, int) { return clip_sample(left[0] + ((top[x] - top[-1]) >> 1)); });
}

// The main diagonal takes top[-1], the corner; (3, 1) takes top[1] and (1, 3) takes left[1].
inline void intra_pred_diagonal_18(Plane dst, const uint8_t* top, const uint8_t* left, int n) {
  generate(dst, n, n, [=](int x, int y) { return x >= y ? top[x - y - 1] : left[y - x - 1]; });
}

}  // namespace rizid::scalar
