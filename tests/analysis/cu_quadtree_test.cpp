/*
 * Runs the quadtree analysis on CUs of painted pictures and checks which depths it tries, which
 * motion it hands down and what it stores for later CUs. A PictureFixture supplies source,
 * references and workspace; a test paints them, takes a CU record and passes both to decide(),
 * which reports through the child's record whether a split was tried. The remaining tests call the
 * storing step and the depth prediction directly, with neighbours' data written by hand into the
 * CTU.
 */
#include "analysis/cu_quadtree.h"

#include <gtest/gtest.h>

#include "analysis/picture_fixture.h"
#include "analysis/store_decision.h"

namespace rizid {
namespace {

// Decides a CU whose neighbours allow every depth. Returns the record of the last sub-CU that was
// tried, or null if the split was not.
const CuRecord* decide(PictureFixture& fixture, CuRecord& cu) {
  cu.ctu->cus[{0, -1}].depth = cu.ctu->cus[{-1, 0}].depth = 1;
  RowWorkspace& workspace = *fixture.workspace;
  CuRecord& child = workspace.coding.cu_records[cu.depth + 1];
  // The record belongs to the workspace and outlives a call, so its pointer is cleared first. If
  // it is set afterwards, the analysis has prepared a sub-CU.
  child.ctu = nullptr;
  analyze_cu_quadtree(workspace.coding, workspace.intra, workspace.inter, cu.depth);
  return child.ctu ? &child : nullptr;
}

// Keeps the top 4 bits of a 32-bit product, so the result is 0 to 15 and subtracting 8 roughly
// centres it. The unsigned factors make overflow wrap instead of being undefined.
uint8_t grain(int x, int y) { return (x * 7919u + y * y * 104729u) * 2654435761u >> 28; }

TEST(CuQuadtree, ACuWithoutResidualIsNeitherSplitNorTriedAsIntra) {
  PictureFixture fixture(SliceType::kP);
  // Source and reference are the same, so zero motion predicts the CU exactly.
  fixture.paint_reference(0, landscape);
  fixture.paint_source(landscape);
  CuRecord& cu = fixture.cu({0, 0}, 5);
  EXPECT_EQ(decide(fixture, cu), nullptr);
  EXPECT_TRUE(cu.ctu->cus[cu.at].skip);
  EXPECT_FALSE(cu.trial().decision.intra);
}

TEST(CuQuadtree, OnlyTheFastModeLeavesAFlat16x16CuUnsplit) {
  for (const bool fast : {true, false}) {
    for (const int log2_size : {4, 5}) {
      PictureFixture fixture(SliceType::kP);
      fixture.params->config.fast_mode = fast;
      // The reference is 50 darker than the source everywhere, so no motion removes the residual
      // and the CU can't end early as skipped.
      fixture.paint_reference(0, [](int, int) { return uint8_t{40}; });
      fixture.paint_source([](int, int) { return uint8_t{90}; });
      EXPECT_EQ(!decide(fixture, fixture.cu({0, 0}, log2_size)), fast && log2_size == 4);
    }
  }
}

TEST(CuQuadtree, SubCusStartFromTheMotionOfTheirParentOrFromItsSeed) {
  PictureFixture fixture(SliceType::kP);
  fixture.paint_reference(0, landscape);
  // The content moves by (2, -1) samples, which is (8, -4) in quarters. The grain leaves a
  // residual that motion can't remove, so the split is still tried.
  fixture.paint_source(
      [](int x, int y) { return uint8_t(landscape(x + 2, y - 1) + grain(x, y) - 8); });
  fixture.params->config.fast_mode = true;

  CuRecord& cu = fixture.cu({0, 0}, 5, 12);
  const CuRecord* child = decide(fixture, cu);
  ASSERT_NE(child, nullptr);
  // The P slice searched list 0 only; the seed for list 1 is that motion negated.
  EXPECT_EQ(child->seed, (std::array<Mv, 2>{{{8, -4}, {-8, 4}}}));

  // Across the picture's edge, a CU is split unseen.
  fixture.params->sps.pic_height_in_luma_samples = 80;
  // The CU covers rows 64 to 95 and the picture now ends at row 80. No motion is searched at this
  // size, so the sub-CUs get the seed as it came.
  cu.seed = {{{5, 6}, {7, 8}}};
  EXPECT_EQ(decide(fixture, cu)->seed, cu.seed);
}

TEST(CuQuadtree, IntraWinsWhereTheReferenceIsUseless) {
  PictureFixture fixture(SliceType::kP);
  fixture.paint_reference(0, landscape);
  fixture.paint_source([](int, int) { return uint8_t{128}; });
  CuRecord& cu = fixture.cu({0, 0}, 5);
  decide(fixture, cu);
  EXPECT_TRUE(cu.ctu->cus[cu.at].intra);
  // The last unit of the 32x32 CU is checked to show that its motion was cleared as well.
  EXPECT_FALSE(cu.ctu->motion_at({31, 31}).is_inter());
}

// Each unit of the CU takes the motion of its PU, whatever the PU's width in units (1 to 16), and
// no unit around the CU changes.
TEST(CuQuadtree, AStoredDecisionFillsTheMotionOfItsPusAndNothingElse) {
  const Motion first = Motion::uni(0, {5, -3}), second = Motion::bi({1, 2}, {-7, 8});
  const Motion untouched = Motion::uni(1, {99, 99});
  constexpr PartMode kModes[] = {PartMode::k2Nx2N, PartMode::k2NxN,  PartMode::kNx2N,
                                 PartMode::k2NxnU, PartMode::k2NxnD, PartMode::knLx2N,
                                 PartMode::knRx2N};
  PictureFixture fixture(SliceType::kP);
  for (int log2_size = 3; log2_size <= 6; ++log2_size) {
    for (const PartMode mode : kModes) {
      if (log2_size == 3 && mode > PartMode::kNx2N) continue;  // no asymmetric 8x8 CUs
      const int size = 1 << log2_size;
      const Position at = {0, 64 - size};  // so that units to its right are in the CTU
      CuRecord& cu = fixture.cu(at, log2_size);
      // The whole CTU is reset for each mode, otherwise motion stored in the round before could
      // pass for a result of this one.
      for (int y = 0; y < 64; y += 4) {
        for (int x = 0; x < 64; x += 4) cu.ctu->motion_at({x, y}) = untouched;
      }
      CuDecision& decision = cu.best().decision;
      decision = {.log2_size = static_cast<uint8_t>(log2_size), .part_mode = mode};
      decision.pus[0].motion = first;
      decision.pus[1].motion = second;
      store_cu_decision(fixture.workspace->coding, cu);

      for (int y = 0; y < 64; y += 4) {
        for (int x = 0; x < 64; x += 4) {
          const Position in_cu = {x - at.x, y - at.y};
          const bool inside = Rect{0, 0, size, size}.contains(in_cu);
          // What is inside the CU but not in PU 0 must belong to PU 1. With 2Nx2N, PU 0 fills the
          // CU and the second motion must not appear.
          const Motion& expected = !inside                                        ? untouched
                                   : inter_pu_rect(mode, size, 0).contains(in_cu) ? first
                                                                                  : second;
          ASSERT_EQ(cu.ctu->motion_at({x, y}), expected)
              << "size " << size << " mode " << int(mode) << " at " << x << ", " << y;
        }
      }
    }
  }
}

TEST(DepthRange, FollowsTheNeighboursDepths) {
  struct Case {
    uint8_t above, left, above_left;
    DepthRange fast, normal;
  };
  // In this table the lower bound is the rounded mean of the three depths less one, not below 0:
  // 2, 1, 1 has mean 1.33 and gives 0, while 2, 1, 2 has mean 1.67 and gives 1. Fast mode differs
  // only in the first two rows, where its upper bound is one less.
  constexpr Case kCases[] = {
      {0, 0, 0, {0, 1}, {0, 2}}, {0, 0, 3, {0, 2}, {0, 3}}, {1, 0, 1, {0, 3}, {0, 3}},
      {2, 1, 1, {0, 3}, {0, 3}}, {2, 1, 2, {1, 3}, {1, 3}}, {3, 2, 2, {1, 3}, {1, 3}},
      {3, 2, 3, {2, 3}, {2, 3}},
  };
  PictureFixture fixture(SliceType::kP);
  // At (32, 32) all three neighbours lie in the same CTU, where the loop can write their depths.
  CuRecord& cu = fixture.cu({32, 32}, 5);
  for (const Case& c : kCases) {
    cu.ctu->cus[{32, 31}].depth = c.above;
    cu.ctu->cus[{31, 32}].depth = c.left;
    cu.ctu->cus[{31, 31}].depth = c.above_left;
    EXPECT_EQ(analyze_predict_depth_range(cu, true), c.fast);
    EXPECT_EQ(analyze_predict_depth_range(cu, false), c.normal);
  }
  // The CU's x is now -32 + 32 = 0, so nothing lies to its left. The depths of the last case are
  // still stored and would give 2 to 3 if they were read.
  cu.ctu->origin.x = -32;  // at the picture's left edge
  EXPECT_EQ(analyze_predict_depth_range(cu, true), (DepthRange{0, 3}));
}

}  // namespace
}  // namespace rizid
