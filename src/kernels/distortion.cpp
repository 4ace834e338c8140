#include "kernels/distortion.h"

#include <cassert>

#include "kernels/hadamard.h"
#include "kernels/simd.h"
#include "kernels/specialize.h"
#include "kernels/tile.h"

namespace rizid {
namespace {

// Indexed by width, with kernel(Constant<width>) for the widths of prediction blocks and null for
// every other width.
template <class Kernel>
constexpr auto table_by_width(Kernel kernel) {
  return table_of<4, 8, 12, 16, 24, 32, 48, 64>(kernel);
}

template <size_t kCount>
using Sums = std::array<__m128i, kCount>;

// Adds up, in 32-bit lanes, the kCount vectors that measure(tile) gives for each tile of a block.
template <int kWidth, size_t kCount, class Measure>
inline Sums<kCount> sum_tiles(int h, Measure measure) {
  // The last row of an odd height would read a row too far or be left out. Taking it alone would
  // cost the kernels of two rows a step registers, and no block has such a height.
  assert(h >= 0 && h % 2 == 0);
  // Enough rows to fill the vectors and hide the loop, but not so many that terms get spilled.
  constexpr int kRowsPerStep = kWidth < 24 ? 4 : kWidth < 32 || kCount == 1 ? 2 : 1;
  Sums<kCount> sums{};
  const auto add = [&](auto tile) {
    const Sums<kCount> terms = measure(tile);
    for (size_t i = 0; i < kCount; ++i) sums[i] = _mm_add_epi32(sums[i], terms[i]);
  };
  int y = 0;
  for (; y + kRowsPerStep <= h; y += kRowsPerStep) for_each_tile<kWidth, kRowsPerStep>(y, add);
  if (kRowsPerStep > 2 && y < h) for_each_tile<kWidth, 2>(y, add);
  return sums;
}

// SAD

template <int kWidth>
uint32_t sad(ConstPlane a, ConstPlane b, int h) {
  const auto measure = [=](auto tile) { return Sums<1>{_mm_sad_epu8(tile.load(a), tile.load(b))}; };
  return sum_halves(sum_tiles<kWidth, 1>(h, measure)[0]);
}

template <int kWidth>
uint32_t sad_of_average(ConstPlane source, ConstPlane a, ConstPlane b, int h) {
  const auto measure = [=](auto tile) {
    return Sums<1>{_mm_sad_epu8(_mm_avg_epu8(tile.load(a), tile.load(b)), tile.load(source))};
  };
  return sum_halves(sum_tiles<kWidth, 1>(h, measure)[0]);
}

// Blocks of 48 and 64 go a row at a time, and each candidate's tiles of the row are added up
// before they join its total. Summed tile by tile, as narrower blocks are, the loads of all of a
// row's tiles came first and the totals went to the stack.
template <int kWidth, size_t kCount>
std::array<uint32_t, kCount> sad_several_wide(ConstPlane source,
                                              const std::array<const uint8_t*, kCount>& candidates,
                                              ptrdiff_t stride, int h) {
  assert(h >= 0 && h % 2 == 0);  // the contract of every kernel here, though these could do without
  constexpr int kTiles = kWidth / 16;
  Sums<kCount> sums{};
  for (int y = 0; y < h; ++y) {
    std::array<__m128i, kTiles> samples;
    for (int t = 0; t < kTiles; ++t) samples[t] = load16(source.row(y) + 16 * t);
    for (size_t i = 0; i < kCount; ++i) {
      const uint8_t* const row = candidates[i] + y * stride;
      __m128i sad = _mm_sad_epu8(load16(row), samples[0]);
      for (int t = 1; t < kTiles; ++t) {
        sad = _mm_add_epi64(sad, _mm_sad_epu8(load16(row + 16 * t), samples[t]));
      }
      sums[i] = _mm_add_epi64(sums[i], sad);
    }
  }
  std::array<uint32_t, kCount> sads;
  for (size_t i = 0; i < kCount; ++i) sads[i] = sum_halves(sums[i]);
  return sads;
}

template <int kWidth, size_t kCount>
std::array<uint32_t, kCount> sad_several(ConstPlane source,
                                         const std::array<const uint8_t*, kCount>& candidates,
                                         ptrdiff_t stride, int h) {
  if constexpr (kWidth >= 48)
    return sad_several_wide<kWidth, kCount>(source, candidates, stride, h);
  const Sums<kCount> sums = sum_tiles<kWidth, kCount>(h, [=](auto tile) {
    const __m128i samples = tile.load(source);
    Sums<kCount> terms;
    for (size_t i = 0; i < kCount; ++i) {
      terms[i] = _mm_sad_epu8(tile.load(ConstPlane{candidates[i], stride}), samples);
    }
    return terms;
  });
  std::array<uint32_t, kCount> sads;
  for (size_t i = 0; i < kCount; ++i) sads[i] = sum_halves(sums[i]);
  return sads;
}

// SSD and variance

inline __m128i sum_squares(__m128i samples) {
  const __m128i even = even_columns(samples), odd = odd_columns(samples);
  return _mm_add_epi32(_mm_madd_epi16(even, even), _mm_madd_epi16(odd, odd));
}

template <int kWidth>
uint32_t ssd(ConstPlane a, ConstPlane b, int h) {
  const auto measure = [=](auto tile) {
    const __m128i p = tile.load(a), q = tile.load(b);
    return Sums<1>{sum_squares(_mm_sub_epi8(_mm_max_epu8(p, q), _mm_min_epu8(p, q)))};
  };
  return sum_lanes32(sum_tiles<kWidth, 1>(h, measure)[0]);
}

template <int kSize>
float variance(ConstPlane block) {
  constexpr uint32_t kSamples = kSize * kSize;
  const Sums<2> sums = sum_tiles<kSize, 2>(kSize, [=](auto tile) {
    const __m128i samples = tile.load(block);
    return Sums<2>{_mm_sad_epu8(samples, _mm_setzero_si128()), sum_squares(samples)};
  });
  const uint32_t sum = sum_halves(sums[0]);
  return static_cast<float>(sum_lanes32(sums[1]) - sum * sum / kSamples) / kSamples;
}

// SATD

// Leaves the even 32-bit lanes of both vectors in `p` and the odd ones in `q`.
inline void separate_lanes32(__m128i& p, __m128i& q) {
  const __m128 first = _mm_castsi128_ps(p), second = _mm_castsi128_ps(q);
  p = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
  q = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The sums and differences of neighbouring columns of a - b: the first stage.
inline void difference_column_pairs(__m128i a, __m128i b, __m128i& sums, __m128i& differences) {
  sums = _mm_sub_epi16(even_columns(a), even_columns(b));
  differences = _mm_sub_epi16(odd_columns(a), odd_columns(b));
  butterfly(sums, differences);
}

// Both functions give 32-bit lanes that add up to the SATD.
inline __m128i satd_lanes_4x4(ConstPlane a, ConstPlane b) {
  __m128i p, q;
  difference_column_pairs(Tile<4>{}.load(a), Tile<4>{}.load(b), p, q);
  for (int stage = 0; stage < 2; ++stage) {  // each 32-bit lane is a row
    separate_lanes32(p, q);
    butterfly(p, q);
  }
  const auto last_stage = [](__m128i v) { return larger_magnitude(v, _mm_slli_epi32(v, 16)); };
  return _mm_srli_epi32(_mm_add_epi16(last_stage(p), last_stage(q)), 16);
}

// Interleaving the upper and lower transforms puts the two column pairs of a row into
// neighbouring 32-bit lanes, where one shuffle can part them.
inline __m128i rows_8x8(ConstPlane block, int y) {
  return _mm_unpacklo_epi16(load8(block.row(y)), load8(block.row(y + 4)));
}

// What the steps before the last leave of an 8x8 block: the larger magnitudes of p and q, lane by
// lane, add up to its SATD.
struct Stages8x8 {
  std::array<__m128i, 4> p, q;
};

inline void finish_stages(Stages8x8& stages) {
  for (int y = 0; y < 4; ++y) separate_lanes32(stages.p[y], stages.q[y]);
  hadamard4(stages.p);
  hadamard4(stages.q);
}

inline __m128i last_stage_lanes(const Stages8x8& stages) {
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < 4; ++y) sum = _mm_add_epi16(sum, larger_magnitude(stages.p[y], stages.q[y]));
  return _mm_madd_epi16(sum, splat16(1));
}

inline __m128i satd_lanes_8x8(ConstPlane a, ConstPlane b) {
  Stages8x8 stages;
  for (int y = 0; y < 4; ++y) {
    difference_column_pairs(rows_8x8(a, y), rows_8x8(b, y), stages.p[y], stages.q[y]);
  }
  finish_stages(stages);
  return last_stage_lanes(stages);
}

// The same steps for one block alone.
inline Stages8x8 stages_of_block(ConstPlane block) {
  Stages8x8 stages;
  for (int y = 0; y < 4; ++y) {
    const __m128i samples = rows_8x8(block, y);
    stages.p[y] = even_columns(samples);
    stages.q[y] = odd_columns(samples);
    butterfly(stages.p[y], stages.q[y]);
  }
  finish_stages(stages);
  return stages;
}

// As satd_lanes_8x8, with what stages_of_block leaves of `a` stored at `a_lanes`, p before q. The
// last stage takes magnitudes, so b - a serves as well as a - b.
inline __m128i satd_lanes_8x8_against(const int16_t* a_lanes, ConstPlane b) {
  Stages8x8 stages = stages_of_block(b);
  for (int y = 0; y < 4; ++y) {
    stages.p[y] = _mm_sub_epi16(stages.p[y], load_aligned(a_lanes + 8 * y));
    stages.q[y] = _mm_sub_epi16(stages.q[y], load_aligned(a_lanes + 8 * (4 + y)));
  }
  return last_stage_lanes(stages);
}

// Of a block whose sides are multiples of kStep.
template <int kStep>
uint32_t satd_in_steps(ConstPlane a, ConstPlane b, int w, int h) {
  constexpr auto kLanes = kStep == 8 ? satd_lanes_8x8 : satd_lanes_4x4;
  __m128i sum = _mm_setzero_si128();
  for (int y = 0; y < h; y += kStep) {
    for (int x = 0; x < w; x += kStep) sum = _mm_add_epi32(sum, kLanes(a.at(x, y), b.at(x, y)));
  }
  return sum_lanes32(sum);
}

constexpr auto kSadKernels = table_by_width([](auto width) { return &sad<width>; });
constexpr auto kSadOfAverageKernels =
    table_by_width([](auto width) { return &sad_of_average<width>; });
constexpr auto kSadX3Kernels = table_by_width([](auto width) { return &sad_several<width, 3>; });
constexpr auto kSadX4Kernels = table_by_width([](auto width) { return &sad_several<width, 4>; });
constexpr auto kSsdKernels = table_by_width([](auto width) { return &ssd<width>; });

}  // namespace

uint32_t sad_wxh(ConstPlane a, ConstPlane b, int w, int h) {
  return entry_of(kSadKernels, w)(a, b, h);
}

uint32_t sad_of_average(ConstPlane source, ConstPlane a, ConstPlane b, int w, int h) {
  return entry_of(kSadOfAverageKernels, w)(source, a, b, h);
}

std::array<uint32_t, 3> sad_x3(ConstPlane source, const std::array<const uint8_t*, 3>& candidates,
                               ptrdiff_t stride, int w, int h) {
  return entry_of(kSadX3Kernels, w)(source, candidates, stride, h);
}

std::array<uint32_t, 4> sad_x4(ConstPlane source, const std::array<const uint8_t*, 4>& candidates,
                               ptrdiff_t stride, int w, int h) {
  return entry_of(kSadX4Kernels, w)(source, candidates, stride, h);
}

uint32_t satd_4x4(ConstPlane a, ConstPlane b) { return sum_lanes32(satd_lanes_4x4(a, b)); }
uint32_t satd_8x8(ConstPlane a, ConstPlane b) { return sum_lanes32(satd_lanes_8x8(a, b)); }
uint32_t satd_16x16(ConstPlane a, ConstPlane b) { return satd_in_steps<8>(a, b, 16, 16); }
uint32_t satd_32x32(ConstPlane a, ConstPlane b) { return satd_in_steps<8>(a, b, 32, 32); }

SatdSource8x8::SatdSource8x8(ConstPlane block) {
  const Stages8x8 stages = stages_of_block(block);
  for (int y = 0; y < 4; ++y) {
    store16(&lanes_[8 * y], stages.p[y]);
    store16(&lanes_[8 * (4 + y)], stages.q[y]);
  }
}

uint32_t SatdSource8x8::satd(ConstPlane other) const {
  return sum_lanes32(satd_lanes_8x8_against(lanes_.data(), other));
}

uint32_t satd_by_8x8(const SatdSource8x8* a, int a_stride, ConstPlane b, int w, int h,
                     uint32_t* blocks, int stride) {
  assert(w >= 0 && h >= 0 && (w | h) % 8 == 0);
  uint32_t total = 0;
  for (int y = 0; y < h; y += 8, a += a_stride, blocks += stride) {
    for (int i = 0; i < w / 8; ++i) {
      const uint32_t satd = sum_lanes32(satd_lanes_8x8_against(a[i].lanes_.data(), b.at(8 * i, y)));
      blocks[i] = satd;
      total += satd;
    }
  }
  return total;
}

uint32_t satd_wxh(ConstPlane a, ConstPlane b, int w, int h) {
  assert(w >= 0 && h >= 0 && (w | h) % 4 == 0);
  return (w | h) % 8 == 0 ? satd_in_steps<8>(a, b, w, h) : satd_in_steps<4>(a, b, w, h);
}

uint32_t ssd_wxh(ConstPlane a, ConstPlane b, int w, int h) {
  return entry_of(kSsdKernels, w)(a, b, h);
}

float variance_8x8(ConstPlane block) { return variance<8>(block); }
float variance_16x16(ConstPlane block) { return variance<16>(block); }

}  // namespace rizid
