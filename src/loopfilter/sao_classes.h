// Which samples of a CTU each SAO offset applies to (8.7.3.2). The statistics and the filter share
// this, 16 samples at a time.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "kernels/simd.h"
#include "loopfilter/row_boundary.h"
#include "records/frame_context.h"

namespace rizid {

inline constexpr int kSaoEdgeClasses = 4;
inline constexpr int kSaoBands = 32;
inline constexpr int kSaoBandShift = 3;
inline constexpr int kSaoOffsets = 4;  // per component of a CTU

// One neighbour of each edge class; the other lies opposite.
inline constexpr std::array<Position, kSaoEdgeClasses> kSaoNeighbours = {
    {{1, 0}, {0, 1}, {1, 1}, {-1, 1}}};

// Half-open bounds, in the samples of one plane.
struct SaoArea {
  int left, top, right, bottom;
};

// One component of one CTU.
class SaoBlock {
 public:
  SaoBlock(const FrameContext& frame, Component component, int col, int row) {
    const int shift = subsampling(component);
    const int size = frame.params.ctu_size() >> shift;
    area_ = {col * size, row * size,
             std::min((col + 1) * size, frame.params.coded_width() >> shift),
             std::min((row + 1) * size, frame.params.coded_height() >> shift)};
    interior_ = {area_.left + (col == 0), area_.top + !filters_across_top_of(frame, row),
                 area_.right - (col + 1 == frame.params.ctu_cols()),
                 area_.bottom - !filters_across_top_of(frame, row + 1)};
  }

  // The samples inside the picture.
  const SaoArea& area() const { return area_; }

  // Those of them that have both neighbours of an edge class.
  SaoArea edge_area(int eo_class) const {
    const SaoArea& columns = kSaoNeighbours[eo_class].x != 0 ? interior_ : area_;
    const SaoArea& lines = kSaoNeighbours[eo_class].y != 0 ? interior_ : area_;
    return {columns.left, lines.top, columns.right, lines.bottom};
  }

 private:
  SaoArea area_;
  SaoArea interior_;
};

// A classifier gives every sample a key. Offset i applies where the key is `key_of_offset(i)`.

// The key is the sum of the signs of a sample's differences from its two neighbours.
class EdgeClassifier {
 public:
  EdgeClassifier(int eo_class, ptrdiff_t stride)
      : neighbour_(kSaoNeighbours[eo_class].y * stride + kSaoNeighbours[eo_class].x) {}

  static int key_of_offset(int i) { return i < 2 ? i - 2 : i - 1; }

  __m128i keys(const uint8_t* samples) const {
    const auto load_signed = [&](ptrdiff_t offset) {
      return _mm_xor_si128(load16(samples + offset), _mm_set1_epi8(-128));
    };
    const __m128i centre = load_signed(0);
    const auto sign_against = [&](__m128i other) {
      return _mm_sub_epi8(_mm_cmpgt_epi8(other, centre), _mm_cmpgt_epi8(centre, other));
    };
    return _mm_add_epi8(sign_against(load_signed(-neighbour_)),
                        sign_against(load_signed(neighbour_)));
  }

 private:
  ptrdiff_t neighbour_;
};

// The key is the lowest value of the sample's band.
struct BandClassifier {
  int band_position;

  int key_of_offset(int i) const { return (band_position + i) << kSaoBandShift; }

  static __m128i keys(__m128i samples) {
    return _mm_and_si128(samples, _mm_set1_epi8(-(1 << kSaoBandShift)));
  }
  static __m128i keys(const uint8_t* samples) { return keys(load16(samples)); }
};

// Sixteen columns of a plane, of which the lanes set in `inside` belong to the area.
struct SaoStrip {
  static constexpr int kWidth = 16;

  int x, top, bottom;
  __m128i inside;

  // The key of each offset in the lanes inside the area, and one that no sample has in the others.
  template <class Classifier>
  std::array<__m128i, kSaoOffsets> wanted_keys(const Classifier& classifier) const {
    const __m128i never = _mm_andnot_si128(inside, _mm_set1_epi8(0x7f));
    std::array<__m128i, kSaoOffsets> wanted;
    for (int i = 0; i < kSaoOffsets; ++i) {
      const __m128i key = _mm_set1_epi8(static_cast<char>(classifier.key_of_offset(i)));
      wanted[i] = _mm_or_si128(_mm_and_si128(inside, key), never);
    }
    return wanted;
  }
};

// The lanes of a strip that starts at column `x` whose columns lie in [left, right).
inline __m128i lanes_within(int x, int left, int right) {
  const __m128i lanes = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const auto lanes_before = [&](int column) {
    return _mm_cmplt_epi8(lanes, _mm_set1_epi8(static_cast<char>(column - x)));
  };
  return _mm_andnot_si128(lanes_before(left), lanes_before(right));
}

// Covers `area` with strips. The last one is moved left to end with the area where there is room,
// so that no load leaves its line: the lines and planes around may be another thread's to write.
template <class Visit>
void for_each_strip(const SaoArea& area, Visit visit) {
  for (int first = area.left; first < area.right; first += SaoStrip::kWidth) {
    const int rightmost = area.right - SaoStrip::kWidth;
    const int x = rightmost > 0 ? std::min(first, rightmost) : first;
    visit(SaoStrip{x, area.top, area.bottom, lanes_within(x, first, area.right)});
  }
}

}  // namespace rizid
