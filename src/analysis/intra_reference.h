// The reference samples of an intra block (8.4.4.2) and prediction from them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "kernels/intra_angles.h"
#include "records/cu_record.h"
#include "records/intra_mode.h"
#include "records/plane.h"

namespace rizid {

// Index 0 of a side lies next to the block's first sample and index -1 is the corner. Below that
// is room for the samples that negative angles project from the other side.
class ReferenceSides {
 public:
  uint8_t* top() { return top_.data() + kLeadIn; }
  uint8_t* left() { return left_.data() + kLeadIn; }

  // The side that an angular mode predicts from, and the one that it projects onto it.
  uint8_t* main(int mode) { return mode < kIntraDiagonal ? left() : top(); }
  uint8_t* other(int mode) { return mode < kIntraDiagonal ? top() : left(); }

 private:
  static constexpr int kLeadIn = 32;
  static constexpr int kLength = kLeadIn + 2 * kMaxTuSize + 16;  // kernels load whole vectors

  alignas(16) std::array<uint8_t, kLength> top_{};
  alignas(16) std::array<uint8_t, kLength> left_{};
};

struct IntraReference {
  ReferenceSides unfiltered;
  ReferenceSides filtered;
};

// Whether a luma mode predicts from the filtered samples (8.4.4.2.3).
constexpr bool uses_filtered_reference(int mode, int size) {
  if (size == 4 || mode == kIntraDc) return false;
  const auto distance = [mode](int axis) { return mode > axis ? mode - axis : axis - mode; };
  const int limit = size == 8 ? 7 : size == 16 ? 1 : 0;
  return std::min(distance(kIntraHorizontal), distance(kIntraVertical)) > limit;
}

// The neighbours of quadrant `index` of a block: a sub-CU, or a sub-block of an NxN CU. Inline, so
// that the fields are written where the caller keeps them: returned in registers, the flags were
// stored to the stack a byte at a time and loaded back as one word, which stalls.
inline Neighbours quadrant_neighbours(const Neighbours& parent, int parent_size, int index) {
  const int size = parent_size / 2;
  const bool right = index & 1;
  const bool lower = index & 2;
  const bool below_left = !right && (lower ? parent.below_left : parent.left);
  const bool above_right = !(right && lower);
  return {.left = right || parent.left,
          .above = lower || parent.above,
          .below_left = below_left,
          .left_samples = std::min(parent.left_samples - lower * size, size << below_left),
          .above_samples = std::min(parent.above_samples - right * size, size << above_right)};
}

// Gathers the samples around `block`, substituting those that are unavailable. `size` counts
// samples of the plane; `neighbours` counts luma samples.
void intra_analysis_build_reference(ReferenceSides& sides, ConstPlane block, int size,
                                    const Neighbours& neighbours, Component component);

// Derives the filtered sides of a luma block from its unfiltered ones.
void intra_analysis_filter_reference(IntraReference& reference, int size, bool strong_smoothing);

void intra_analysis_predict_mode(Plane to, ReferenceSides& sides, int size, int mode,
                                 bool edge_filter);

inline ReferenceSides& luma_sides(IntraReference& reference, int size, int mode) {
  return uses_filtered_reference(mode, size) ? reference.filtered : reference.unfiltered;
}

inline void intra_analysis_predict_luma(Plane to, IntraReference& reference, int size, int mode) {
  intra_analysis_predict_mode(to, luma_sides(reference, size, mode), size, mode, true);
}

}  // namespace rizid
