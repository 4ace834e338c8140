/*
 * Checks the choice of motion, from the cost of a single vector up to the partition of a CU. The
 * pictures are painted so that the right answer is known: the source is a reference scene shifted
 * by a chosen vector. The first tests go through search(), which prepares the search context and
 * runs one search. Those on PUs and CUs run the inter analysis and read the best decision from the
 * CU's record. Vectors count quarter samples.
 */
#include "analysis/motion_search.h"

#include <gtest/gtest.h>

#include "analysis/inter_cu.h"
#include "analysis/inter_pu.h"
#include "analysis/picture_fixture.h"

namespace rizid {
namespace {

// The source at x shows what the reference has at x + mv / 4, so mv itself is the perfect match.
// Dividing by 4.0 keeps the fraction, as the scene can be computed between samples.
auto moved_by(Mv mv) {
  return [mv](int x, int y) { return landscape(x + mv.x / 4.0, y + mv.y / 4.0); };
}

MotionSearchResult search(PictureFixture& fixture, MvPredictors predictors, int qp = 12) {
  const CuRecord& cu = fixture.cu({0, 0}, 5);
  MotionSearchContext& context = fixture.workspace->inter.search;
  // The cost table and the limits are kept in the context, so both must be set before the run, or
  // the search would use what an earlier one left. The CU at (0, 0) of its CTU is at (64, 64) in
  // the picture.
  motion_search_set_lambda(context, fixture.params->mv_cost_tables, qp);
  motion_search_set_mv_limits(context, *fixture.params, cu.ctu->origin);
  return motion_search_run(
      context, {fixture.reference(0), cu.source[kLuma], {64, 64, 32, 32}, predictors, {}});
}

TEST(MvCostTables, FollowTheLambdaOfEachQp) {
  const PictureFixture fixture(SliceType::kP);
  const auto context = std::make_unique<MotionSearchContext>();
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    // Lambda doubles every 6 QPs and is rounded, but is at least 1: QP 12 gives 1, QP 18 gives 2
    // and QP 51 gives 91.
    const double lambda = std::max(1.0, std::floor(std::exp2((qp - 12) / 6.0) + 0.5));
    motion_search_set_lambda(*context, fixture.params->mv_cost_tables, qp);
    // The entry at kReach is the cost of no difference from the predictor, and the entries beside
    // it are one quarter sample apart. At QP 12 the two checked here are 1 and 8.
    EXPECT_EQ((*context->mv_costs)[MvCostTables::kReach], int(0.718 * lambda + 0.5)) << qp;
    EXPECT_EQ((*context->mv_costs)[MvCostTables::kReach - 7], int(7.718 * lambda + 0.5)) << qp;
  }
  // The loop leaves the table of the highest QP selected, whose last entry is checked here.
  EXPECT_EQ(context->mv_costs->back(), 2704);
}

TEST(MotionSearch, FindsKnownMotionToTheQuarterSample) {
  for (const bool all_planes : {true, false}) {
    PictureFixture fixture(SliceType::kP, 192, 192, all_planes);
    fixture.paint_reference(0, landscape);
    for (const bool fast : {false, true}) {
      fixture.params->config.fast_mode = fast;
      // Covers full, half and quarter positions: (33, -18) is 8.25 samples right and 4.5 up.
      for (const Mv mv : {Mv{0, 0}, Mv{4, -4}, Mv{2, 0}, Mv{-1, 3}, Mv{33, -18}, Mv{-27, 30}}) {
        fixture.paint_source(moved_by(mv));
        EXPECT_EQ(search(fixture, {}).mv, mv) << "fast " << fast << ", all planes " << all_planes;
      }
    }
  }
}

TEST(MotionSearch, TakesTheCheaperPredictorAndTheFirstOnTies) {
  PictureFixture fixture(SliceType::kP);
  fixture.paint_reference(0, landscape);
  fixture.paint_source(moved_by({8, 8}));
  // The true motion is (8, 8). The second predictor is one quarter off and the first is far away;
  // in the next line both are one quarter off, so their costs tie.
  EXPECT_EQ(search(fixture, {{{-40, 0}, {8, 9}}}).mvp_idx, 1);
  EXPECT_EQ(search(fixture, {{{8, 7}, {8, 9}}}).mvp_idx, 0);
}

TEST(MotionSearch, PredictorsBeyondTheCostTableAreReadInsideIt) {
  PictureFixture fixture(SliceType::kP);
  fixture.paint_reference(0, landscape);
  fixture.paint_source(landscape);
  const MotionSearchResult found = search(fixture, {{{32767, -32768}, {-32768, 32767}}}, 51);
  EXPECT_EQ(found.mv, Mv(0, 0));
  // The differences are held inside the table, so each component costs int(27.718 * 91 + 0.5) =
  // 2522.
  EXPECT_EQ(found.mv_cost, 2 * 2522u);
}

TEST(MotionSearch, StaysInsideTheDownwardRange) {
  PictureFixture fixture(SliceType::kP);
  fixture.params->vertical_search_range = 16;
  const auto ramp = [](int, int y) { return static_cast<uint8_t>(y); };
  fixture.paint_reference(0, ramp);
  // The match lies 60 samples down, out of reach of the 16 allowed. On the ramp each step down is
  // better, so the search should end close to the limit, between 11 and 16 samples.
  fixture.paint_source([&](int x, int y) { return ramp(x, y + 60); });
  const Mv mv = search(fixture, {}).mv;
  EXPECT_GT(mv.y, 4 * 11);
  EXPECT_LT(mv.y, 4 * 16);
}

// An imported stream may allow less motion than the search's margin, whose limits then cross.
TEST(MotionSearch, KeepsTheBoundThatTheStreamDeclares) {
  for (const int log2_bound : {2, 3, 4}) {
    PictureFixture fixture(SliceType::kP);
    const int bound = 1 << log2_bound;
    fixture.params->mv_bound = {bound, bound};
    // The bound counts quarters and the ranges full samples: a bound of 8 leaves a range of 2.
    fixture.params->horizontal_search_range = fixture.params->vertical_search_range = bound / 4;
    fixture.paint_reference(0, landscape);
    for (const bool fast : {false, true}) {
      fixture.params->config.fast_mode = fast;
      // Some of these lie beyond the bound, (40, 0) beyond all three. The result then can't match
      // the motion, so only the bound is checked.
      for (const Mv mv : {Mv{8, 8}, Mv{-8, 4}, Mv{16, -16}, Mv{40, 0}, Mv{0, 0}}) {
        fixture.paint_source(moved_by(mv));
        const Mv found = search(fixture, {}).mv;
        EXPECT_TRUE(fixture.params->mv_bound.holds(found))
            << "bound " << bound << ", moved " << mv.x << ',' << mv.y << ", found " << found.x
            << ',' << found.y;
      }
    }
  }
}

// The merge candidate is off by exactly one per sample; a search would find a perfect match.
TEST(InterPu, MergeCostEqualToTheAreaIsSearchedInBSlicesOnly) {
  for (const SliceType type : {SliceType::kP, SliceType::kB}) {
    PictureFixture fixture(type);
    fixture.params->config.fast_mode = true;
    const auto ramp = [](int x, int) { return static_cast<uint8_t>(x); };
    fixture.paint_reference(0, ramp);
    fixture.paint_reference(1, ramp);
    fixture.paint_source([&](int x, int y) { return ramp(x + 1, y); });
    CuRecord& cu = fixture.cu({0, 0}, 5);
    analyze_inter_cu_fast(fixture.workspace->inter, cu);
    // The merge cost is 32 * 32 = 1024, exactly the area. A P slice accepts that without a search,
    // a B slice only something lower.
    EXPECT_EQ(cu.best().decision.pus[0].merge, type == SliceType::kP);
  }
}

// The downward range counts full samples and is held against quarters; the bound that a stream
// declares counts quarters.
TEST(InterPu, MergeCandidatesBeyondTheDownwardRangeOrTheDeclaredBoundAreSkipped) {
  struct Case {
    int range;
    MvBound bound;
    int down;
    bool merged;
  };
  // A vector equal to the range, 32, still merges and 36 does not. The declared bound is stricter:
  // 12 is inside 16, but 16 itself is not.
  for (const Case c : {Case{32, {}, 32, true}, Case{32, {}, 36, false},
                       Case{128, {64, 16}, 12, true}, Case{128, {64, 16}, 16, false}}) {
    PictureFixture fixture(SliceType::kP);
    fixture.params->vertical_search_range = c.range;
    fixture.params->mv_bound = c.bound;
    fixture.paint_reference(0, landscape);
    fixture.paint_source(moved_by({0, c.down}));
    // Gives the CU's left neighbour the true motion, so the merge candidate would be perfect if it
    // were allowed.
    fixture.place({-1, 31}, Motion::uni(0, {0, c.down}));
    CuRecord& cu = fixture.cu({0, 0}, 5);
    analyze_inter_cu(fixture.workspace->inter, cu);
    const PredictionUnit& pu = cu.best().decision.pus[0];
    EXPECT_EQ(pu.merge, c.merged) << c.down;
    EXPECT_TRUE(c.bound.holds(pu.motion)) << c.down;
    // Even when the candidate is skipped, the search must find the same motion, as long as the
    // bound allows it.
    if (c.bound.holds(Mv{0, c.down})) {
      EXPECT_EQ(pu.motion, Motion::uni(0, {0, c.down})) << c.down;
    }
  }
}

TEST(InterPu, BiPredictionWinsWhereTheMeanMatches) {
  PictureFixture fixture(SliceType::kB);
  for (int list = 0; list < 2; ++list) {
    fixture.paint_reference(list, [list](int x, int y) {
      // List 0 is shifted by 2 samples and list 1 by 3, or 8 and 12 quarters. At the right vectors
      // both show the same scene with an error of 1 in opposite directions, so each alone is off
      // everywhere but their mean is exact.
      const int from = x - 2 - list;
      return static_cast<uint8_t>(landscape(from, y) + ((from + y + list) % 2 ? 1 : -1));
    });
  }
  fixture.paint_source(landscape);
  CuRecord& cu = fixture.cu({0, 0}, 5);
  analyze_inter_cu(fixture.workspace->inter, cu);
  EXPECT_EQ(cu.best().decision.pus[0].motion, Motion::bi({8, 0}, {12, 0}));
}

TEST(InterCu, PartModeFollowsTheBoundaryBetweenTwoMotions) {
  using enum PartMode;
  PictureFixture fixture(SliceType::kP);
  for (const PartMode mode : {k2Nx2N, k2NxN, kNx2N, k2NxnU, k2NxnD, knLx2N, knRx2N}) {
    // The two sides slide along their boundary. The middle of the CU is faint, so that the
    // symmetric partition that runs the same way gains too.
    const bool stacked = is_stacked(mode);
    const auto scene = [stacked](int x, int y) {
      const int across = (stacked ? y : x) - 64;
      const int sample = stacked ? landscape(x, y) : landscape(y, x);
      // Samples 8 to 23 across the CU keep only a quarter of their contrast, so a wrong motion
      // costs little there.
      return static_cast<uint8_t>(across >= 8 && across < 24 ? 96 + sample / 4 : sample);
    };
    fixture.paint_reference(0, scene);
    fixture.paint_source([&](int x, int y) {
      // PU 0 slides by 2 samples one way and the rest by 2 the other way, so only a partition with
      // its boundary in this place predicts both sides.
      const int slide = inter_pu_rect(mode, 32, 0).contains({x - 64, y - 64}) ? 2 : -2;
      return stacked ? scene(x + slide, y) : scene(x, y + slide);
    });

    // Without asymmetric partitions, the best that remains is the symmetric one split in the same
    // direction.
    const PartMode symmetric = mode == k2Nx2N ? mode : stacked ? k2NxN : kNx2N;
    for (const bool amp : {true, false}) {
      fixture.params->sps.amp_enabled_flag = amp;
      CuRecord& cu = fixture.cu({0, 0}, 5, 17);
      analyze_inter_cu(fixture.workspace->inter, cu);
      EXPECT_EQ(cu.best().decision.part_mode, amp ? mode : symmetric);
    }
  }
}

}  // namespace
}  // namespace rizid
