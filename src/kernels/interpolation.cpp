/*
 * Turns blocks of 8-bit samples into 16-bit predictions at whole or fractional positions, scaled
 * by 64 and not yet rounded back. Both entry points go through interp_block, which copies with a
 * shift if both fractions are zero, runs one pass if one of them is, and otherwise filters
 * horizontally into a stack buffer and then vertically out of it. The passes work in vertical
 * strips of a width fixed at compile time. The vertical ones produce two rows per step, so heights
 * have to be even. No state is kept between calls.
 */
#include "kernels/interpolation.h"

#include <array>
#include <utility>

#include "kernels/interpolation_filters.h"
#include "kernels/simd.h"
#include "kernels/specialize.h"
#include "kernels/tile.h"
#include "records/geometry.h"

namespace rizid {
namespace {

// Of the buffer between the two passes, which starts at the topmost row that the second one needs.
constexpr int kFirstPassStride = kMaxCtuSize;

// Each filter's taps as vectors, kGroup consecutive taps repeating along each vector.
template <int kGroup, size_t kTapCount, size_t kFilters>
constexpr auto tap_vectors(const std::array<std::array<int8_t, kTapCount>, kFilters>& taps) {
  std::array<std::array<std::array<int16_t, 8>, kTapCount / kGroup>, kFilters> vectors{};
  for (size_t filter = 0; filter < kFilters; ++filter) {
    for (size_t i = 0; i < kTapCount / kGroup; ++i) {
      for (size_t lane = 0; lane < 8; ++lane) {
        // With kGroup 2, vector 1 holds taps 2, 3, 2, 3 and so on, ready for a multiply-add of
        // interleaved rows. With kGroup 1, vector 1 holds tap 1 eight times.
        vectors[filter][i][lane] = taps[filter][i * kGroup + lane % kGroup];
      }
    }
  }
  return vectors;
}

alignas(16) constexpr auto interp_luma_tap_pairs = tap_vectors<2>(kLumaTaps);
alignas(16) constexpr auto interp_chroma_tap_pairs = tap_vectors<2>(kChromaTaps);
alignas(16) constexpr auto interp_chroma_taps = tap_vectors<1>(kChromaTaps);

template <size_t kCount>
inline std::array<__m128i, kCount> load_taps(
    const std::array<std::array<int16_t, 8>, kCount>& vectors) {
  std::array<__m128i, kCount> taps;
  for (size_t i = 0; i < kCount; ++i) taps[i] = load16(vectors[i].data());
  return taps;
}

// Chroma blocks are small and their fractions many, so that a branch on the fraction would cost
// more than constant taps could save.
struct ChromaFilter {
  static constexpr int kTapCount = 4;

  // The tables have no entry for fraction 0, so fraction 1 is at index 0. interp_block never sends
  // a zero fraction here.
  explicit ChromaFilter(int fraction) : taps(load_taps(interp_chroma_taps[fraction - 1])) {}

  __m128i operator()(const Window<4>& window) const {
    __m128i sum = _mm_setzero_si128();
    // Products and sums wrap at 16 bits, which does no harm to intermediate sums as long as the
    // final one fits.
    for (int i = 0; i < 4; ++i) sum = _mm_add_epi16(sum, _mm_mullo_epi16(window[i], taps[i]));
    return sum;
  }

  std::array<__m128i, 4> taps;
};

// Not a loop, which compilers turn into a memmove that takes the window out of its registers.
template <size_t kSize>
inline void slide(std::array<__m128i, kSize>& window, __m128i next) {
  // Drops the oldest entry and appends `next`, so index 0 stays the topmost row and lines up with
  // the first tap. The right side is complete before the assignment, so no entry is overwritten
  // too early.
  [&]<size_t... kIndex>(std::index_sequence<kIndex...>) { window = {window[kIndex + 1]..., next}; }
  (std::make_index_sequence<kSize - 1>{});
}

// The passes, for blocks whose width is a multiple of kStrip. `fraction` is empty for a filter that
// is made for one.

template <int kStrip>
void scale_samples(Plane16 dst, ConstPlane src, int w, int h) {
  const auto scale = [](auto tile, Plane16 to, ConstPlane from) {
    const Words samples = widen(tile.load(from));
    // Brings whole positions to the scale of filtered ones: 255 becomes 16320, which still fits a
    // signed 16-bit lane.
    tile.store(to, Words{_mm_slli_epi16(samples.low, 6), _mm_slli_epi16(samples.high, 6)});
  };
  walk_strips<kStrip>(w, h, scale, dst, src);
}

template <int kStrip, class Filter, class... Fraction>
void filter_h_8_to_16(Plane16 dst, ConstPlane src, int w, int h, Fraction... fraction) {
  const Filter filter{fraction...};
  const auto filter_tile = [&filter](auto tile, Plane16 to, ConstPlane from) {
    const RowWindows<Filter::kTapCount> windows(tile, from);
    // Even and odd columns are filtered apart, since each 16-bit result takes the room of two
    // samples, and are then merged back into column order.
    tile.store(to, merge_columns(filter(windows.even), filter(windows.odd)));
  };
  walk_strips<kStrip>(w, h, filter_tile, dst, src);
}

template <int kStrip, class Filter, class... Fraction>
void filter_v_8_to_16(Plane16 dst, ConstPlane src, int w, int h, Fraction... fraction) {
  constexpr int kTapCount = Filter::kTapCount;
  const Filter filter{fraction...};
  for (int x = 0; x < w; x += kStrip) {
    const ConstPlane strip = src.at(x, -taps_before(kTapCount));
    Window<kTapCount> window{};
    const auto take_row = [&](int y) { slide(window, widen_low(load<kStrip>(strip.row(y)))); };
    // Loads all but the last row of the first window, 7 rows for 8 taps. Each later take_row
    // completes the window for one output row.
    for (int y = 0; y < kTapCount - 1; ++y) take_row(y);
    // Writes two rows a step, so an odd h would write a row below the block.
    for (int y = 0; y < h; y += 2) {
      for (int i = 0; i < 2; ++i) {
        take_row(y + i + kTapCount - 1);
        store<2 * kStrip>(&dst(x, y + i), filter(window));
      }
    }
  }
}

// Strips of at most four columns leave room to keep the interleaved rows of two outputs in
// registers, so that each source row is loaded once.
template <int kStrip, const auto& kTapPairs>
void filter_v_16_to_16(Plane16 dst, const int16_t* first_pass, int w, int h, int fraction) {
  constexpr int kPairs = kTapPairs[0].size();
  using RowPairs = std::array<__m128i, kPairs>;
  // `upper` collects the row pairs for output row y and `lower` those for y + 1. With 8 taps and y
  // = 0, they end up as rows 0-1, 2-3, 4-5, 6-7 and 1-2, 3-4, 5-6, 7-8.
  const RowPairs taps = load_taps(kTapPairs[fraction - 1]);
  const auto filter = [&taps](const RowPairs& rows) {
    __m128i sum = _mm_setzero_si128();
    for (int i = 0; i < kPairs; ++i) sum = _mm_add_epi32(sum, _mm_madd_epi16(rows[i], taps[i]));
    // Takes out the scale of one of the two passes. With taps that add up to 64, a flat area of
    // 100 is 6400 after the first pass, 409600 here and 6400 again after the shift, just as the
    // plain copy gives.
    return _mm_srai_epi32(sum, 6);
  };
  for (int x = 0; x < w; x += kStrip) {
    ConstPlane16 src{first_pass + x, kFirstPassStride};
    RowPairs upper{}, lower{};
    // No step upwards is needed, because the buffer already begins at the topmost row of the first
    // window.
    __m128i last_row = load<2 * kStrip>(src.data);
    const auto take_two_rows = [&] {
      const __m128i row = load<2 * kStrip>(src.row(1));
      src = src.at(0, 2);
      slide(upper, _mm_unpacklo_epi16(last_row, row));
      last_row = load<2 * kStrip>(src.data);
      slide(lower, _mm_unpacklo_epi16(row, last_row));
    };
    // The last row read is h + 2 * kPairs - 2. For 8 taps and h = 8 that is row 14, the last of
    // the 15 that the first pass wrote.
    for (int i = 0; i < kPairs - 1; ++i) take_two_rows();
    for (int y = 0; y < h; y += 2) {
      take_two_rows();
      // The low half now holds row y and the high half row y + 1. Strips of two columns fill only
      // the lower 4 bytes of each half.
      const __m128i values = _mm_packs_epi32(filter(upper), filter(lower));
      if constexpr (kStrip == 4) {
        store8(&dst(x, y), values);
        store_high8(&dst(x, y + 1), values);
      } else {
        store4(&dst(x, y), values);
        store4(&dst(x, y + 1), high_half(values));
      }
    }
  }
}

void interp_copy_8_to_16(Plane16 dst, ConstPlane src, int w, int h) {
  // Strips go down to 2 columns because chroma blocks are copied here as well as luma.
  specialize_strip<16, 2>(w, [](auto n) { return &scale_samples<n>; })(dst, src, w, h);
}

void interp_luma_h_8_to_16(Plane16 dst, ConstPlane src, int w, int h, int fraction) {
  // Turns the run-time fraction into a template argument, so that each luma filter is compiled
  // with constant taps.
  specialize<1, 2, 3>(fraction, [w]<int kF>(Constant<kF>) {
    return specialize_strip<16, 4>(w, [](auto n) { return &filter_h_8_to_16<n, LumaFilter<kF>>; });
  })(dst, src, w, h);
}

void interp_luma_v_8_to_16(Plane16 dst, ConstPlane src, int w, int h, int fraction) {
  specialize<1, 2, 3>(fraction, [w]<int kF>(Constant<kF>) {
    // At most 8 columns here, as each row is widened into a single vector of 16-bit lanes.
    return specialize_strip<8, 4>(w, [](auto n) { return &filter_v_8_to_16<n, LumaFilter<kF>>; });
  })(dst, src, w, h);
}

// The strip is fixed at 4, so luma widths must be multiples of 4. A width of 6 would write two
// columns too many.
constexpr auto interp_luma_v_16_to_16 = filter_v_16_to_16<4, interp_luma_tap_pairs>;

void interp_chroma_h_8_to_16(Plane16 dst, ConstPlane src, int w, int h, int fraction) {
  const auto pass = [](auto n) { return &filter_h_8_to_16<n, ChromaFilter, int>; };
  specialize_strip<16, 2>(w, pass)(dst, src, w, h, fraction);
}

void interp_chroma_v_8_to_16(Plane16 dst, ConstPlane src, int w, int h, int fraction) {
  const auto pass = [](auto n) { return &filter_v_8_to_16<n, ChromaFilter, int>; };
  specialize_strip<8, 2>(w, pass)(dst, src, w, h, fraction);
}

void interp_chroma_v_16_to_16(Plane16 dst, const int16_t* first_pass, int w, int h, int fraction) {
  const auto pass = [](auto n) { return &filter_v_16_to_16<n, interp_chroma_tap_pairs>; };
  specialize_strip<4, 2>(w, pass)(dst, first_pass, w, h, fraction);
}

template <int kTapCount, auto kHorizontal, auto kVertical, auto kSecondPass>
inline void interp_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h) {
  // Needed for empty blocks too: with h = 0 the two-pass path would still filter kTapCount - 1
  // rows.
  if (h <= 0) return;
  if (fx == 0 && fy == 0) return interp_copy_8_to_16(dst, src, w, h);
  if (fy == 0) return kHorizontal(dst, src, w, h, fx);
  if (fx == 0) return kVertical(dst, src, w, h, fy);

  // Holds the largest block plus the extra rows that the vertical filter needs, so neither w nor h
  // may exceed kMaxCtuSize.
  alignas(16) int16_t first_pass[kFirstPassStride * (kMaxCtuSize + kTapCount - 1)];
  // Starts above the block so that the second pass finds its first window at row 0. With 4 taps, a
  // block of 8 rows takes 11 rows here.
  kHorizontal({first_pass, kFirstPassStride}, src.at(0, -taps_before(kTapCount)), w,
              h + kTapCount - 1, fx);
  kSecondPass(dst, first_pass, w, h, fy);
}

}  // namespace

// Fractions run from 0 to 3, and `src` points at the whole position. The samples around the block
// that the taps reach must be readable.
void interp_luma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h) {
  interp_block<8, interp_luma_h_8_to_16, interp_luma_v_8_to_16, interp_luma_v_16_to_16>(
      dst, src, fx, fy, w, h);
}

void interp_chroma_block(Plane16 dst, ConstPlane src, int fx, int fy, int w, int h) {
  interp_block<4, interp_chroma_h_8_to_16, interp_chroma_v_8_to_16, interp_chroma_v_16_to_16>(
      dst, src, fx, fy, w, h);
}

}  // namespace rizid
