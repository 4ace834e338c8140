/*
 * Compares the half-resolution luma and the costs from the frame cost estimator with direct
 * computations on noise pictures. make_noise_picture has already built the half-resolution plane
 * from which the costs are taken. The estimate also leaves its row costs in the picture, so they
 * are read after that call.
 */
#include "ratecontrol/frame_cost.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "analysis/intra_lowres_cost.h"
#include "ratecontrol/simulated_encode.h"

namespace rizid {
namespace {

TEST(HalfResolutionLuma, AveragesDownThenAcrossAndRepeatsItsEdges) {
  const auto picture = make_noise_picture(*make_params(192, 128, 6, 1));
  const ConstPlane source = picture->source()[kLuma];
  const ConstPlane half = picture->half_resolution_luma[0];
  // Rounds up at both stages: 1, 0, 0, 0 gives 1 and 0, then 1, where a single rounded mean of
  // four would give 0.
  const auto average = [](int a, int b) { return (a + b + 1) >> 1; };
  for (int y = -kLumaMargin; y < 64 + kLumaMargin; ++y) {
    for (int x = -kLumaMargin; x < 96 + kLumaMargin; ++x) {
      const ConstPlane block = source.at(2 * std::clamp(x, 0, 95), 2 * std::clamp(y, 0, 63));
      ASSERT_EQ(half(x, y),
                average(average(block(0, 0), block(0, 1)), average(block(1, 0), block(1, 1))))
          << "at " << x << ", " << y;
    }
  }
}

TEST(FrameCost, RowsCountEveryCodedBlockAndTheTotalOnlyTheInnerOnes) {
  // cols and rows are rounded up to whole CTUs: 200 / 64 gives 4 and 136 / 64 gives 3.
  const struct {
    int width, height, log2_ctu, cols, rows;
  } kCases[] = {{200, 136, 6, 4, 3}, {136, 72, 5, 5, 3}, {72, 56, 4, 5, 4},
                {128, 256, 6, 2, 4}, {96, 32, 4, 6, 2},  {8, 8, 6, 1, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const auto params = make_params(c.width, c.height, c.log2_ctu, 1);
    const auto picture = make_noise_picture(*params);
    const int size = params->ctu_size() / 2;
    const auto cost_of_blocks = [&](int row, int first, int end) {
      int cost = 0;
      for (int col = first; col < end; ++col) {
        const ConstPlane block = picture->half_resolution_luma[0].at(col * size, row * size);
        cost += intra_analysis_lowres_cost(block, size) + 5;
      }
      return cost;
    };

    const int total = frame_cost_estimate_frame(FrameCostEstimator(*params), *picture);
    int inner = 0;
    // The outermost rows and columns are left out; with two columns or a single row nothing
    // remains and the total is 0.
    for (int row = 1; row < c.rows - 1; ++row) inner += cost_of_blocks(row, 1, c.cols - 1);
    EXPECT_EQ(total, inner);
    for (int row = 0; row < c.rows; ++row) {
      EXPECT_EQ(picture->rows.at(row).cost, cost_of_blocks(row, 0, c.cols));
    }
  }
}

}  // namespace
}  // namespace rizid
