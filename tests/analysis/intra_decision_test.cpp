#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "analysis/cu_quadtree.h"
#include "analysis/intra_cu.h"
#include "analysis/intra_mode_ranking.h"
#include "analysis/picture_fixture.h"

namespace rizid {
namespace {

using testing::ElementsAre;

// A block with all its neighbours, in a plane of its own.
class RankedBlock {
 public:
  template <class Sample>
  RankedBlock(int size, Sample sample) : size_(size) {
    for (uint8_t& each : samples_) each = static_cast<uint8_t>(sample());
    const Neighbours all = {true, true, true, 2 * size, 2 * size};
    intra_analysis_build_reference(reference_.unfiltered, block(), size, all, kLuma);
    intra_analysis_filter_reference(reference_, size, true);
  }

  void become_prediction_of(int mode) {
    intra_analysis_predict_luma(block(), reference_, size_, mode);
  }

  std::vector<int> full(const MostProbableModes& mpms) {
    const ModeShortlist modes = rank_intra_modes(reference_, block(), size_, mpms);
    return {modes.begin(), modes.end()};
  }
  std::vector<int> fast(const MostProbableModes& mpms, int inter_cost = kMaxDistortion) {
    const ModeShortlist modes = rank_intra_modes_fast(reference_, block(), size_, mpms, inter_cost);
    return {modes.begin(), modes.end()};
  }

  Plane block() { return Plane{samples_.data(), 65}.at(1, 1); }

 private:
  int size_;
  std::array<uint8_t, 65 * 65> samples_;
  IntraReference reference_;
};

TEST(IntraRanking, TiesGoToTheModeMeasuredFirst) {
  const auto flat = [] { return 90; };
  constexpr MostProbableModes kMpms = {0, 1, 26};
  EXPECT_THAT(RankedBlock(4, flat).full(kMpms), ElementsAre(1, 0, 26));
  EXPECT_THAT(RankedBlock(8, flat).full({5, 4, 6}), ElementsAre(1, 5, 4, 6));
  EXPECT_THAT(RankedBlock(16, flat).full(kMpms), ElementsAre(1, 9, 10, 0, 26));
  EXPECT_THAT(RankedBlock(32, flat).full(kMpms), ElementsAre(1, 10, 26, 0));

  EXPECT_THAT(RankedBlock(4, flat).fast({18, 10, 19}), ElementsAre(1, 10));
  EXPECT_THAT(RankedBlock(8, flat).fast({18, 10, 19}), ElementsAre(1, 18));
  EXPECT_THAT(RankedBlock(8, flat).fast({5, 4, 6}), ElementsAre(1)) << "never measured";
  EXPECT_THAT(RankedBlock(16, flat).fast({8, 7, 9}), ElementsAre(1, 9));
}

TEST(IntraRanking, FindsTheModeThatMadeTheBlock) {
  std::mt19937 random(1);
  for (const int size : {4, 8, 16, 32}) {
    RankedBlock block(size, std::ref(random));
    for (int mode = 0; mode < kIntraModeCount; ++mode) {
      block.become_prediction_of(mode);
      EXPECT_EQ(block.full({0, 1, 26})[0], mode) << size;
      if (size >= 16 || !is_fractional_angle(mode)) {
        EXPECT_EQ(block.fast({0, 1, 26})[0], mode) << size;
      }
    }
  }
}

TEST(IntraRanking, FastModeRefinesAroundTheBestCoarseMode) {
  RankedBlock block(8, [i = 0]() mutable { return 128 + 100 * std::sin(i++ % 65 * 0.7); });
  for (const int mode : {25, 27, 28, 33}) {
    block.become_prediction_of(mode);
    EXPECT_EQ(block.fast({0, 1, 26})[0], mode);
  }
}

TEST(IntraRanking, OnlyFast32x32GivesUpAgainstInterPrediction) {
  for (const int size : {16, 32}) {
    RankedBlock block(size, [] { return 90; });
    block.block()(5, 5) = 100;
    EXPECT_FALSE(block.fast({0, 1, 26}, 10).empty());
    EXPECT_EQ(block.fast({0, 1, 26}, 9).empty(), size == 32);
  }
}

TEST(IntraCu, FastModeTriesNxNBetweenPicturesOnlyAboveTheVarianceThreshold) {
  for (const SliceType type : {SliceType::kI, SliceType::kP}) {
    for (const float threshold : {0.f, 1e6f}) {
      PictureFixture fixture(type);
      fixture.params->config.fast_mode = true;
      CuRecord& cu = fixture.cu({0, 0}, 3, 10);
      fixture.workspace->coding.variance_threshold = threshold;
      // Three quadrants need no residual as NxN.
      fixture.paint_source([](int x, int y) { return uint8_t(x % 8 < 4 || y % 8 < 4 ? 128 : 20); });
      analyze_intra_cu(fixture.workspace->intra, cu, cu.best());
      EXPECT_EQ(cu.best().decision.part_mode == PartMode::kNxN,
                type == SliceType::kI || threshold == 0);
    }
  }
}

TEST(DepthRange, FollowsTheNeighboursDepths) {
  struct Case {
    uint8_t above, left, above_left;
    DepthRange fast, normal;
  };
  constexpr Case kCases[] = {
      {0, 0, 0, {0, 1}, {0, 2}}, {0, 0, 3, {0, 2}, {0, 3}}, {1, 0, 1, {0, 3}, {0, 3}},
      {2, 1, 1, {0, 3}, {0, 3}}, {2, 1, 2, {1, 3}, {1, 3}}, {3, 2, 2, {1, 3}, {1, 3}},
      {3, 2, 3, {2, 3}, {2, 3}},
  };
  PictureFixture fixture(SliceType::kP);
  CuRecord& cu = fixture.cu({32, 32}, 5);
  for (const Case& c : kCases) {
    cu.ctu->cus[{32, 31}].depth = c.above;
    cu.ctu->cus[{31, 32}].depth = c.left;
    cu.ctu->cus[{31, 31}].depth = c.above_left;
    EXPECT_EQ(analyze_predict_depth_range(cu, true), c.fast);
    EXPECT_EQ(analyze_predict_depth_range(cu, false), c.normal);
  }
  cu.ctu->origin.x = -32;  // at the picture's left edge
  EXPECT_EQ(analyze_predict_depth_range(cu, true), (DepthRange{0, 3}));
}

}  // namespace
}  // namespace rizid
