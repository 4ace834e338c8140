/*
 * Estimates how well intra prediction can do on a square by adding up the lowest SATD of each 8x8
 * block, with the mode itself discarded and nothing coded.
 */
#include "analysis/intra_lowres_cost.h"

#include <algorithm>

#include "analysis/intra_mode_measure.h"

namespace rizid {
namespace {

struct LowestSatd {
  uint32_t satd = kMaxDistortion;

  // Values above limit() may be inexact, which the minimum ignores.
  void add(int /*mode*/, uint32_t candidate) { satd = std::min(satd, candidate); }
  uint32_t limit() const { return satd; }
};

uint32_t intra_analysis_best_mode_8x8(IntraReference& reference, ConstPlane source) {
  constexpr Neighbours kAll = {
      .left = true, .above = true, .below_left = true, .left_samples = 16, .above_samples = 16};
  // Reads 16 samples along the left and above sides, twice the block size, so the plane must be
  // readable there.
  intra_analysis_build_reference(reference.unfiltered, source, 8, kAll, kLuma);
  intra_analysis_filter_reference(reference, 8, false);

  LowestSatd lowest;
  measure_untilted_satds<8>(reference, source, lowest);
  // No tilted mode can improve on zero.
  if (lowest.satd > 0) measure_tilted_satds<8>(reference, source, lowest);
  return lowest.satd;
}

}  // namespace

uint32_t intra_analysis_lowres_cost(ConstPlane block, int size) {
  IntraReference reference;
  uint32_t cost = 0;
  for (int y = 0; y < size; y += 8) {
    for (int x = 0; x < size; x += 8)
      cost += intra_analysis_best_mode_8x8(reference, block.at(x, y));
  }
  return cost;
}

}  // namespace rizid
