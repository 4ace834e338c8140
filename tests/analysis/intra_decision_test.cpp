/*
 * Checks how intra modes are measured, ranked and chosen. RankedBlock owns a block with its border
 * samples and asks the full or the fast ranking for a shortlist. Its distortion() predicts a mode
 * in full and measures that, which gives the value that the quicker measures must reproduce.
 * Measurements takes the place of the ranking as receiver, so that the value for each mode can be
 * compared. The last test runs the analysis of a whole CU.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "analysis/intra_cu.h"
#include "analysis/intra_mode_measure.h"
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
    // Fills the whole plane, so the border row and column get samples too. The references are
    // built from them here, once, and later writes to the block don't change them.
    for (uint8_t& each : samples_) each = static_cast<uint8_t>(sample());
    const Neighbours all = {true, true, true, 2 * size, 2 * size};
    intra_analysis_build_reference(reference_.unfiltered, block(), size, all, kLuma);
    intra_analysis_filter_reference(reference_, size, true);
  }

  // Overwrites the block but not its border, so another mode can be predicted from the same
  // references afterwards.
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

  // Of the prediction that a mode is coded with.
  uint32_t distortion(decltype(sad_wxh) measure, int mode) {
    std::array<uint8_t, 32 * 32> prediction;
    intra_analysis_predict_luma({prediction.data(), 32}, reference_, size_, mode);
    return measure(block(), {prediction.data(), 32}, size_, size_);
  }

  IntraReference& reference() { return reference_; }
  // The block starts at (1, 1), and a 32x32 block needs a corner and 64 neighbours along each
  // side, hence 65. The plane is made at each call, so a copied RankedBlock refers to its own
  // samples.
  Plane block() { return Plane{samples_.data(), 65}.at(1, 1); }

 private:
  int size_;
  std::array<uint8_t, 65 * 65> samples_;
  IntraReference reference_;
};

// Receives what a measure reports. The bound is constant during a run, unlike one that tightens as
// better modes are found, so it is predictable which values may be cut short.
struct Measurements {
  uint32_t bound = kMaxDistortion;
  std::map<int, uint32_t> by_mode{};

  void add(int mode, uint32_t distortion) { by_mode[mode] = distortion; }
  uint32_t limit() const { return bound; }
  uint32_t limit(int /*mode*/) const { return bound; }
};

template <int kSize>
void measure_all_sads(RankedBlock& block, Measurements& sads) {
  SadMeasure<kSize, Measurements> measure(block.reference(), block.block(), sads);
  measure.coarse_modes();
  if constexpr (kSize >= 16) {
    measure.all_fractional_angles();
  } else {
    // Below 16x16 the angles are measured in groups around these five. Together with the coarse
    // modes they must reach all modes, since the comparison looks each one up with at(), which
    // throws if it is absent.
    for (const int mode : {2, 10, 18, 26, 34}) measure.angles_around(mode);
  }
}

template <int kSize>
void expect_measures_of_the_predictions(RankedBlock block) {
  Measurements sads, satds;
  measure_all_sads<kSize>(block, sads);
  Measurements limited_sads;
  // Half the distortion of DC is low enough that many modes may exceed it and be left early.
  limited_sads.bound = sads.by_mode.at(kIntraDc) / 2;
  measure_all_sads<kSize>(block, limited_sads);
  measure_untilted_satds<kSize>(block.reference(), block.block(), satds);
  // Copied after the untilted modes and before the tilted ones, so the limit applies only to the
  // tilted modes, and both maps hold the same values for the rest.
  Measurements limited = satds;
  limited.bound = satds.by_mode.at(kIntraDc) / 2;
  measure_tilted_satds<kSize>(block.reference(), block.block(), satds);
  measure_tilted_satds<kSize>(block.reference(), block.block(), limited);

  for (int mode = 0; mode < kIntraModeCount; ++mode) {
    SCOPED_TRACE(testing::Message() << "size " << kSize << ", mode " << mode);
    const uint32_t satd = block.distortion(satd_wxh, mode), above = limited.bound + 1;
    const uint32_t sad = block.distortion(sad_wxh, mode), above_sads = limited_sads.bound + 1;
    EXPECT_EQ(sads.by_mode.at(mode), sad);
    // A measure that passes the bound may stop at any value above it, so larger values count as
    // equal. With a bound of 100, a true 180 and a reported 130 both become 101, but a true 90
    // must be reported as 90.
    EXPECT_EQ(std::min(limited_sads.by_mode.at(mode), above_sads), std::min(sad, above_sads));
    EXPECT_EQ(satds.by_mode.at(mode), satd);
    EXPECT_EQ(std::min(limited.by_mode.at(mode), above), std::min(satd, above));
  }
}

TEST(IntraMeasure, AgreesWithPredictingEachMode) {
  std::mt19937 random(1);
  for_each_constant<2, 5>([&]<int kLog2Size>(Constant<kLog2Size>) {
    constexpr int kSize = 1 << kLog2Size;
    const auto check = expect_measures_of_the_predictions<kSize>;
    for (int round = 0; round < 8; ++round) {
      // std::ref lets all rounds draw from one generator; a copy would produce the same block
      // again.
      check({kSize, std::ref(random)});
      // Only 0 and 255, for the largest differences between neighbouring samples.
      check({kSize, [&] { return random() % 2 * 255; }});
    }
    // Large sums in every 4x4 block, against black references.
    RankedBlock block(kSize, [] { return 0; });
    // The pattern repeats every 4 samples and has the signs of a 4x4 Hadamard matrix: (1, 1) has
    // one common bit and becomes 0, (3, 3) has two and becomes 255.
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x)
        block.block()(x, y) = std::popcount(unsigned(x & y & 3)) % 2 ? 0 : 255;
    }
    check(block);
  });
}

// Every mode predicts a flat block exactly, so all distortions are 0 and only the order decides.
// The full ranking ends with the most probable modes that it doesn't hold yet: at 32x32, 26 is
// already there and only 0 is added.
TEST(IntraRanking, TiesGoToTheModeMeasuredFirst) {
  const auto flat = [] { return 90; };
  constexpr MostProbableModes kMpms = {0, 1, 26};
  EXPECT_THAT(RankedBlock(4, flat).full(kMpms), ElementsAre(1, 0, 26));
  EXPECT_THAT(RankedBlock(8, flat).full({5, 4, 6}), ElementsAre(1, 5, 4, 6));
  EXPECT_THAT(RankedBlock(16, flat).full(kMpms), ElementsAre(1, 9, 10, 0, 26));
  EXPECT_THAT(RankedBlock(32, flat).full(kMpms), ElementsAre(1, 10, 26, 0));

  // Here the fast ranking adds one most probable mode at most, and not always the first given: 10
  // at 4x4 but 18 at 8x8.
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
      // Below 16x16 the fast ranking doesn't measure every fractional angle, so it may miss one in
      // a random block.
      if (size >= 16 || !is_fractional_angle(mode)) {
        EXPECT_EQ(block.fast({0, 1, 26})[0], mode) << size;
      }
    }
  }
}

TEST(IntraRanking, FastModeRefinesAroundTheBestCoarseMode) {
  // Each row of the plane is the same smooth wave, as the index repeats after 65 samples. On
  // smooth content a nearby coarse angle already fits well, which leads the search to the right
  // neighbourhood.
  RankedBlock block(8, [i = 0]() mutable { return 128 + 100 * std::sin(i++ % 65 * 0.7); });
  for (const int mode : {25, 27, 28, 33}) {
    block.become_prediction_of(mode);
    EXPECT_EQ(block.fast({0, 1, 26})[0], mode);
  }
}

TEST(IntraRanking, OnlyFast32x32GivesUpAgainstInterPrediction) {
  for (const int size : {16, 32}) {
    RankedBlock block(size, [] { return 90; });
    // One sample is off by 10, so the best SAD is 10. An inter cost of 10 is not yet better, but 9
    // is.
    block.block()(5, 5) = 100;
    EXPECT_FALSE(block.fast({0, 1, 26}, 10).empty());
    EXPECT_EQ(block.fast({0, 1, 26}, 9).empty(), size == 32);
  }
}

// Fast ranking leaves SADs short once they can no longer matter, the sooner the lower the cost of
// inter prediction; what it shortlists must not change.
TEST(IntraRanking, FastShortlistDependsOnInterCostOnlyThroughTheBestSad) {
  std::mt19937 random(7);
  for (const int size : {16, 32}) {
    for (int round = 0; round < 6; ++round) {
      RankedBlock block(size, [&, level = 128]() mutable {
        // A walk in steps of -20 to 20, so that neighbouring samples resemble each other.
        return level = std::clamp(level + int(random() % 41) - 20, 0, 255);
      });
      const MostProbableModes mpms = {uint8_t(random() % 35), uint8_t(random() % 35),
                                      uint8_t(random() % 35)};
      const std::vector<int> unlimited = block.fast(mpms);
      const int best = static_cast<int>(block.distortion(sad_wxh, unlimited.at(0)));
      // The costs lie closely around the best SAD because equality must not make the ranking give
      // up.
      for (const int inter_cost : {0, best / 2, best - 1, best, best + 1, 2 * best}) {
        SCOPED_TRACE(testing::Message() << "size " << size << ", inter cost " << inter_cost);
        const bool gives_up = size == 32 && best > inter_cost;
        EXPECT_EQ(block.fast(mpms, inter_cost), gives_up ? std::vector<int>{} : unlimited);
      }
    }
  }
}

TEST(IntraCu, FastModeTriesNxNBetweenPicturesOnlyAboveTheVarianceThreshold) {
  for (const SliceType type : {SliceType::kI, SliceType::kP}) {
    for (const float threshold : {0.f, 1e6f}) {
      PictureFixture fixture(type);
      fixture.params->config.fast_mode = true;
      CuRecord& cu = fixture.cu({0, 0}, 3, 10);
      // The source painted below has mean 101 and a variance of 2187 in each 8x8 block, which lies
      // between the two thresholds.
      fixture.workspace->coding.variance_threshold = threshold;
      // Three quadrants need no residual as NxN.
      fixture.paint_source([](int x, int y) { return uint8_t(x % 8 < 4 || y % 8 < 4 ? 128 : 20); });
      analyze_intra_cu(fixture.workspace->intra, cu, cu.best());
      EXPECT_EQ(cu.best().decision.part_mode == PartMode::kNxN,
                type == SliceType::kI || threshold == 0);
    }
  }
}

}  // namespace
}  // namespace rizid
