/*
 * Visits each block of the grid once and adds its intra cost to two sums: one for its CTU row,
 * stored in the picture, and one over the inner blocks, which is returned.
 */
#include "ratecontrol/frame_cost.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "analysis/intra_lowres_cost.h"

namespace rizid {
namespace {

// Sums are kept in 64 bits and cut to the largest int only when stored.
int saturate_cost(int64_t cost) {
  return static_cast<int>(std::min<int64_t>(cost, std::numeric_limits<int>::max()));
}

int frame_cost_estimate_block(const FrameCostEstimator& estimator, ConstPlane luma, int col,
                              int row) {
  constexpr int64_t kBlockOverhead = 5;  // even a perfectly predicted block takes some bits
  // A CTU of 64 gives blocks of 32, so column 2, row 1 starts at sample (64, 32).
  const int size = estimator.block_size;
  return saturate_cost(intra_analysis_lowres_cost(luma.at(col * size, row * size), size) +
                       kBlockOverhead);
}

bool is_inner_block(const FrameCostEstimator& estimator, int col, int row) {
  return col > 0 && col < estimator.cols - 1 && row > 0 && row < estimator.rows - 1;
}

}  // namespace

int frame_cost_estimate_frame(const FrameCostEstimator& estimator, StorablePicture& picture) {
  const ConstPlane luma = picture.half_resolution_luma[0];
  int64_t inner_cost = 0;
  for (int row = 0; row < estimator.rows; ++row) {
    int64_t row_cost = 0;
    for (int col = 0; col < estimator.cols; ++col) {
      const int cost = frame_cost_estimate_block(estimator, luma, col, row);
      row_cost += cost;
      if (is_inner_block(estimator, col, row)) inner_cost += cost;
    }
    // Includes the edge blocks, so the rows do not add up to the returned cost: 4 by 3 blocks of
    // cost 5 store 20 per row but return 10.
    picture.rows[row].cost = saturate_cost(row_cost);
  }
  return saturate_cost(inner_cost);
}

}  // namespace rizid
