// The rules of the SAO decision, which no decoder can check.
#include "loopfilter/sao_decision.h"

#include <string>
#include <utility>
#include <vector>

#include "cabac/engine.h"
#include "cabac/sao_syntax.h"
#include "loopfilter/sao_offsets.h"
#include "loopfilter/test_picture.h"

namespace rizid {
namespace {

using Offsets = std::array<int, 4>;

Offsets offsets_of(const SaoComponentParams& sao) {
  return {sao.offset(0), sao.offset(1), sao.offset(2), sao.offset(3)};
}

// One tally serves four categories: the first two accept positive offsets, the last two negative
// ones. An offset o changes the distortion by count * o * o - 2 * o * sum. With {10, 50}, 5 gains
// 250 and 4 gains 240, so the two extra bits lose at lambda 6, where they cost 12, and tie at 5.
TEST(SaoOffsets, EdgeOffsetsWeighDistortionAgainstRate) {
  const struct {
    const char* rule;
    SaoTally tally;
    double lambda;
    Offsets expected;
  } cases[] = {
      {"only valleys are raised", {100, 200}, 1, {2, 2, 0, 0}},
      {"only peaks are lowered", {100, -200}, 1, {0, 0, -2, -2}},
      {"5 is the most", {100, 900}, 1, {5, 5, 0, 0}},
      {"half rounds up, and 4 costs and ties with 3", {10, 35}, 5, {4, 4, 0, 0}},
      {"half rounds down when negative", {10, -35}, 5, {0, 0, -4, -4}},
      {"5 costs two bits more than 4", {10, 50}, 6, {4, 4, 0, 0}},
      {"a tie keeps the larger magnitude", {10, 50}, 5, {5, 5, 0, 0}},
      {"a tie with 0 keeps 0", {10, 10}, 10, {0, 0, 0, 0}},
      {"1 costs one bit more than 0", {10, 10}, 9.9, {1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    SaoStatistics statistics;
    statistics.edges[2].fill(c.tally);
    const SaoComponentParams sao = sao_estimate_offsets(statistics, 2, c.lambda);
    EXPECT_EQ(sao.eo_class, 2);
    EXPECT_EQ(offsets_of(sao), c.expected) << c.rule;
  }
}

// A window covers four bands and starts at 28 at the latest; band 10 alone first fits at 7. Where
// costs add up, bands 20 and 23 gain 300 each and so beat the 400 of band 2. With {20, 20} an
// offset of 1 gains 20, just what its two extra bits cost at lambda 10, so 0 stays.
TEST(SaoOffsets, BandWindowIsTheFirstCheapest) {
  const struct {
    const char* rule;
    std::vector<std::pair<int, SaoTally>> bands;
    int position;
    Offsets expected;
    int distortion;
  } cases[] = {
      {"nothing to gain", {}, 0, {0, 0, 0, 0}, 0},
      {"the lowest start that holds the band", {{10, {100, -200}}}, 7, {0, 0, 0, -2}, -400},
      {"the window never wraps", {{31, {100, 200}}, {0, {100, 100}}}, 28, {0, 0, 0, 2}, -400},
      {"costs add up",
       {{2, {100, 200}}, {20, {300, 300}}, {23, {300, -300}}},
       20,
       {1, 0, 0, -1},
       -600},
      {"a sign costs a bit", {{0, {20, 20}}}, 0, {0, 0, 0, 0}, 0},
      {"an offset that beats 0 can still lose to empty bands", {{0, {25, 25}}}, 1, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rule);
    SaoStatistics statistics;
    for (const auto& [band, tally] : c.bands) statistics.bands[band] = tally;
    const SaoComponentParams sao = sao_estimate_offsets(statistics, kSaoBandKind, 10);
    EXPECT_EQ(sao.band_position, c.position);
    EXPECT_EQ(offsets_of(sao), c.expected);
    EXPECT_EQ(sao_distortion(statistics, sao), c.distortion);
  }
}

// A flat picture without any error, until a test adds one.
class DecidedPicture : public TestPicture {
 public:
  explicit DecidedPicture(const PictureLayout& shape, int qp = 22) : TestPicture(shape) {
    for_each_sample([&](Component c, int x, int y) { frame.deblocked[c](x, y) = 100; });
    copy(picture->source(), frame.deblocked);
    for (CtuRecord& ctu : frame.ctus) ctu.cus[{0, 0}].qp = static_cast<uint8_t>(qp);
    cabac_init_contexts(estimator, SliceType::kI, qp);
  }

  // Moves the source and leaves the deblocked picture alone, so a positive error asks for a
  // positive offset. The block is in samples of the component itself, not of luma.
  void set_error(Component c, Rect block, int error) {
    for (int y = block.y; y < block.y + block.height; ++y) {
      std::fill_n(&picture->source()[c](block.x, y), block.width, clip_sample(100 + error));
    }
  }

  // A letter for each CTU: new parameters, left or up.
  std::string decide() {
    std::string merges;
    std::vector<SaoCtuStatistics> statistics(params->ctu_cols());
    for (int row = 0; row < params->ctu_rows(); ++row) {
      sao_collect_ctu_row_stats(frame, row, statistics);
      sao_decide_ctu_row(frame, statistics, estimator, estimator, row, params->ctu_cols() - 1);
    }
    // The two flags index the letters; both set at once would show as a question mark, which
    // matches no expected string.
    for (const CtuRecord& ctu : frame.ctus)
      merges += "nlu?"[ctu.sao.merge_left + 2 * ctu.sao.merge_up];
    return merges;
  }

  const SaoComponentParams& first(Component c) const { return frame.ctus[0].sao.components[c]; }

  CabacCoder estimator;
};

TEST(SaoDecision, MergesWhereAllowedAndCheaper) {
  DecidedPicture test({32, 48, 4, 2});
  test.set_error(kLuma, {0, 0, 32, 48}, 3);
  test.set_error(kLuma, {16, 0, 16, 32}, -3);
  // The error is 3 in the left column and the bottom row, and -3 in the two upper CTUs on the
  // right, so row 1 merges up. The first CTU of row 2 has the error of the one above but may not
  // merge with it; its neighbour then merges left.
  EXPECT_EQ(test.decide(), "nnuunl");
  // 100 lies in band 12 (96 to 103), and the lowest window that holds it starts at 9, which puts
  // the offset last.
  EXPECT_EQ(offsets_of(test.frame.ctu(1, 1).sao.components[kLuma]), (Offsets{0, 0, 0, -3}));
  EXPECT_EQ(offsets_of(test.frame.ctu(1, 2).sao.components[kLuma]), (Offsets{0, 0, 0, 3}));
}

// Without any error only bits count. They vary with what the type's context has learnt.
TEST(SaoDecision, MergeMustSaveAWholeBit) {
  int ties = 0;
  for (int lessons = 0; lessons < 60; ++lessons) {
    DecidedPicture test({32, 16, 4});
    for (int i = 0; i < lessons; ++i) estimate_sao_luma_params(test.estimator, {});
    const auto bits_of_row = [&](bool merge) {
      // Counts on a copy of the contexts, in coding order: two types for the first CTU, the flag
      // of the second, then its two types unless it merges. The luma call serves for chroma too,
      // as both types share one context.
      CabacCoder coder{.contexts = test.estimator.contexts};
      for (int i = 0; i < 2; ++i) estimate_sao_luma_params(coder, {});
      estimate_sao_merge_flag(coder, merge);
      for (int i = 0; i < 2 && !merge; ++i) estimate_sao_luma_params(coder, {});
      return coder.whole_bits();
    };
    const int saving = bits_of_row(false) - bits_of_row(true);
    ties += saving == 0;
    EXPECT_EQ(test.decide(), saving > 0 ? "nl" : "nn") << lessons;
  }
  // Makes sure that some lessons led to equal bit counts, without which the tie rule would go
  // untested.
  EXPECT_GT(ties, 0);
}

TEST(SaoDecision, FirstOfEqualEdgeClassesWinsForBothChromaPlanes) {
  DecidedPicture test({64, 64, 6});
  // The changed samples are 3 apart, so none neighbours another: they are valleys in Cb and peaks
  // in Cr along all four directions, and the edge classes tie. A band offset would also shift the
  // correct samples, since 97, 100 and 102 share band 12.
  for (int y = 2; y < 30; y += 3) {
    for (int x = 2; x < 30; x += 3) {
      test.frame.deblocked[kCb](x, y) = 97;
      test.frame.deblocked[kCr](x, y) = 102;
    }
  }
  test.decide();
  EXPECT_EQ(test.first(kLuma).type_idx, SaoType::kOff);
  for (const Component c : kChromaComponents) {
    EXPECT_EQ(test.first(c).type_idx, SaoType::kEdge);
    EXPECT_EQ(test.first(c).eo_class, 0);
  }
  EXPECT_EQ(offsets_of(test.first(kCb)), (Offsets{3, 0, 0, 0}));
  EXPECT_EQ(offsets_of(test.first(kCr)), (Offsets{0, 0, 0, -2}));
}

// Luma gains as much as Cb, but at this QP a bit costs it four times as much.
TEST(SaoDecision, LambdasFollowEachChannelsQpAndThePicture) {
  // The error in Cb is the same in both rounds; the larger factor has to make its bits too dear.
  for (const double lambda_factor : {0.1, 0.4}) {
    DecidedPicture test({64, 64, 6}, 45);
    test.frame.slice.lambda_factor = lambda_factor;
    test.set_error(kCb, {0, 0, 32, 32}, 1);
    test.set_error(kLuma, {0, 0, 64, 32}, 1);
    test.decide();
    EXPECT_EQ(test.first(kLuma).type_idx, SaoType::kOff);
    EXPECT_EQ(test.first(kCb).type_idx, lambda_factor < 0.2 ? SaoType::kBand : SaoType::kOff);
  }
}

TEST(SaoDecision, EstimatorKeepsItsCounterAndLearnsOnlyTheChosenSyntax) {
  DecidedPicture test({32, 16, 4});
  test.set_error(kLuma, {0, 0, 32, 16}, 3);
  test.estimator.bits_q15 = 123456;
  // Taken before decide(), this copy replays the syntax of "nl": the parameters of the first CTU,
  // then one merge flag for the second. Equal contexts show that rejected trials left no trace.
  CabacCoder expected = test.estimator;
  ASSERT_EQ(test.decide(), "nl");
  estimate_sao_luma_params(expected, test.frame.ctus[0].sao);
  estimate_sao_chroma_params(expected, test.frame.ctus[0].sao);
  estimate_sao_merge_flag(expected, true);
  EXPECT_EQ(test.estimator.contexts, expected.contexts);
  EXPECT_EQ(test.estimator.bits_q15, 123456u);
}

}  // namespace
}  // namespace rizid
