/*
 * Builds merge and AMVP lists from hand-placed neighbour motion and compares them with lists
 * worked out by hand. A test places motion around a CU or in the collocated picture, and the two
 * helpers locate the neighbours and build the list from them. Most vectors have a distinct x,
 * which shows where a candidate came from, and zero motion fills what is left. In B slices the
 * expected values follow from reference distances of 2 for list 0 and -6 for list 1.
 */
#include "analysis/motion_candidates.h"

#include <gtest/gtest.h>

#include "analysis/picture_fixture.h"

namespace rizid {
namespace {

// Around the 16x16 CU at (16, 16).
constexpr Position kCu = {16, 16};
// The CU covers 16 to 31 both ways: A1 and B1 touch its last row and column, A0 and B0 lie one
// step further, and B2 is at the corner.
constexpr Position kA0 = {15, 32}, kA1 = {15, 31}, kB0 = {32, 15}, kB1 = {31, 15}, kB2 = {15, 15};

constexpr Motion l0(int x, int y = 0) { return Motion::uni(0, {x, y}); }
constexpr Motion l1(int x, int y = 0) { return Motion::uni(1, {x, y}); }
constexpr Motion bi(int x0, int x1) { return Motion::bi({x0, 0}, {x1, 0}); }

// Stands for the motion of PU 0 when a list is built for PU 1.
constexpr Motion kFirstPu = l0(99);

MergeList merge_list(PictureFixture& fixture, PartMode mode = PartMode::k2Nx2N, int index = 0,
                     Position at = kCu, int log2_size = 4) {
  const FrameContext& frame = *fixture.frame;
  const PuLocation pu = {fixture.cu(at, log2_size), mode, index, kFirstPu};
  return inter_analysis_build_merge_list(frame, pu, inter_analysis_locate_neighbours(frame, pu));
}

MvPredictors amvp_list(PictureFixture& fixture, int list, PartMode mode = PartMode::k2Nx2N,
                       int index = 0) {
  const FrameContext& frame = *fixture.frame;
  const PuLocation pu = {fixture.cu(kCu, 4), mode, index, kFirstPu};
  return inter_analysis_build_amvp_list(frame, inter_analysis_locate_neighbours(frame, pu), list);
}

TEST(MergeList, ComparesOnlyTheStandardsPairs) {
  PictureFixture fixture(SliceType::kP);
  fixture.place(kA1, l0(1));
  fixture.place(kB1, l0(2));
  fixture.place(kB0, l0(1));  // repeats A1, with which it is not compared
  fixture.place(kA0, l0(1));
  fixture.place(kB2, l0(3));
  // The order is A1, B1, B0, A0, B2. A0 is compared with A1 and dropped, which makes room for B2.
  EXPECT_EQ(merge_list(fixture), (MergeList{l0(1), l0(2), l0(1), l0(3), l0(0)}));

  fixture.place(kA0, l0(4));  // four candidates leave no room for B2
  EXPECT_EQ(merge_list(fixture), (MergeList{l0(1), l0(2), l0(1), l0(4), l0(0)}));
}

TEST(MergeList, CombinesListsInOrderAndKeepsSmallPusToOne) {
  PictureFixture fixture(SliceType::kB);
  fixture.place(kA1, l0(1));
  fixture.place(kB1, l1(2));
  fixture.place(kB0, bi(3, 4));
  // Combining takes list 0 of one candidate and list 1 of another. The first and second give (1,
  // 2); the second has no list 0 to offer the first; the first and third give (1, 4).
  EXPECT_EQ(merge_list(fixture), (MergeList{l0(1), l1(2), bi(3, 4), bi(1, 2), bi(1, 4)}));

  // The left neighbour of the upper 8x4 PU. A PU this small may not use two lists, so only the
  // list 0 part remains.
  fixture.place({15, 19}, bi(5, 6));
  EXPECT_EQ(merge_list(fixture, PartMode::k2NxN, 0, kCu, 3)[0], l0(5));
}

TEST(MergeList, SecondPuDoesNotMergeWithTheFirstButPredictsFromIt) {
  PictureFixture fixture(SliceType::kP);
  for (const PartMode mode :
       {PartMode::k2NxN, PartMode::kNx2N, PartMode::k2NxnD, PartMode::knLx2N}) {
    EXPECT_EQ(merge_list(fixture, mode, 1)[0], l0(0));
    EXPECT_EQ(amvp_list(fixture, 0, mode, 1)[0], Mv(99, 0));
  }
}

TEST(MergeList, ParallelRegionHidesNeighboursAndIsSharedBy8x8Cus) {
  PictureFixture fixture(SliceType::kP);
  fixture.params->pps.log2_parallel_merge_level = 4;
  fixture.place({23, 23}, l0(1));  // A1 of the CU at (24, 16), in the same 16x16 region
  fixture.place({31, 15}, l0(2));  // its B1, which only the whole CU's list has first
  EXPECT_EQ(merge_list(fixture, PartMode::k2NxN, 1, {24, 16}, 3),
            (MergeList{l0(2), l0(0), l0(0), l0(0), l0(0)}));
}

TEST(TemporalCandidate, PrefersBottomRightInsideTheCtuRowAndScales) {
  PictureFixture fixture(SliceType::kB);
  StorablePicture& collocated = fixture.reference(0);
  // The collocated picture's own distances. Its list 0 motion of 10 over distance 1 becomes 10 * 2
  // = 20 and 10 * -6 = -60; its list 1 motion of 8 over -4 becomes -4 and 12.
  collocated.poc_distance = {1, -4};
  const auto at = [&](int x, int y) -> Motion& { return collocated.motion()(x / 4, y / 4); };
  // The CU is at (80, 80) in the picture. Its centre (88, 88), rounded down to the 16x16 grid, is
  // read here, and its bottom right is (96, 96).
  at(80, 80) = l0(10);
  EXPECT_EQ(merge_list(fixture)[0], bi(20, -60));
  at(96, 96) = bi(1, 8);  // a B picture takes list 1
  EXPECT_EQ(merge_list(fixture)[0], bi(-4, 12));

  at(80, 112) = l0(1);
  at(96, 128) = l0(7);  // in the next CTU row
  EXPECT_EQ(merge_list(fixture, PartMode::k2Nx2N, 0, {16, 48})[0], bi(2, -6));

  collocated.slice_type = SliceType::kI;  // its motion map is stale
  EXPECT_EQ(merge_list(fixture)[0], bi(0, 0));
}

TEST(AmvpList, ScalesTheLeftPredictorOrWithoutOneTheAbove) {
  PictureFixture fixture(SliceType::kB);
  fixture.place(kB0, l1(12));
  fixture.place(kB1, l0(5));
  // Without a left neighbour, the unscaled 5 of B1 comes first, and then B0's 12 is scaled to 12 *
  // 2 / -6 = -4. For list 1 both steps find 12, so zero replaces the duplicate.
  EXPECT_EQ(amvp_list(fixture, 0), (MvPredictors{{{5, 0}, {-4, 0}}}));
  EXPECT_EQ(amvp_list(fixture, 1), (MvPredictors{{{12, 0}, {0, 0}}}));

  fixture.place(kA1, l1(-24, 6));
  // The left motion is scaled by 2 / -6 to (8, -2). Now that there is a left predictor, the above
  // one is taken only unscaled.
  EXPECT_EQ(amvp_list(fixture, 0), (MvPredictors{{{8, -2}, {5, 0}}}));
}

TEST(ScaleMv, ClipsDistancesFactorAndResult) {
  EXPECT_EQ(inter_analysis_scale_mv({1000, -1000}, 120, 120), Mv(1000, -1000));
  // 300 is clipped to 127, and the factor, in 256ths, to 4095: 100 * 4095 / 256 rounds to 1600. In
  // the next line the factor is -4096, and 8000 * -16 is clipped to 16 bits.
  EXPECT_EQ(inter_analysis_scale_mv({100, -3}, 300, 1), Mv(1600, -48));
  EXPECT_EQ(inter_analysis_scale_mv({8000, -8000}, -100, 1), Mv(-32768, 32767));
  // A distance of zero can't be divided by, so the vector is returned as it is.
  EXPECT_EQ(inter_analysis_scale_mv({5, 6}, 3, 0), Mv(5, 6));
}

}  // namespace
}  // namespace rizid
