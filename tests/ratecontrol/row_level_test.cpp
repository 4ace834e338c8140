/*
 * Checks how the sizes of coded rows change the QP of the rows after them. settle gives the
 * controller a history of equal pictures, then row_qp_rises codes one picture of a chosen size and
 * compares its rows with the frame QP. Some tests call code_row themselves to fix the QP and size
 * of single rows.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "ratecontrol/simulated_encode.h"

namespace rizid {
namespace {

using enum SliceType;
using testing::Each;
using testing::ElementsAre;

constexpr double kUsualBits = 100'000;  // of a picture at qscale 1

// 4 x 8 CTUs.
std::unique_ptr<EncoderParams> tall_params() { return make_params(64, 128, 4, 200'000); }

void settle(SimulatedEncode& encode) {
  for (int i = 0; i < 50; ++i) {
    encode.start(i == 0 ? kI : kP);
    encode.code_picture(kUsualBits);
  }
}

// How far the QP of each row of the next picture lies above the picture's own.
std::vector<int> row_qp_rises(SimulatedEncode& encode, SliceType type, double bits_at_qscale_1) {
  const StorablePicture& picture = encode.start(type);
  encode.code_picture(bits_at_qscale_1);
  std::vector<int> rises;
  for (const RowRate& row : picture.rows) rises.push_back(row.qp - picture.frame_qp);
  return rises;
}

TEST(RowControl, FirstCtuOfARowTakesTheRowQpWithinReach) {
  // Three rules give the expected values: a difference of 1 keeps the previous QP, a step stays
  // within -26 and +25, and a row QP below 10 counts as 10. So 12 to 51 stops at 37, 51 to 10 at
  // 25, and 11 stays when 4 is asked for.
  const struct {
    int previous, row_qp, expected;
  } kCases[] = {{30, 31, 30}, {30, 29, 30}, {30, 32, 32}, {30, 28, 28},
                {12, 51, 37}, {51, 10, 25}, {14, 4, 10},  {11, 4, 11}};
  SimulatedEncode encode(tall_params());
  for (const auto& c : kCases) {
    StorablePicture picture;
    picture.row_qp = c.row_qp;
    EXPECT_EQ(rate_control_clamp_ctu_qp(encode.control, c.previous, picture), c.expected)
        << c.row_qp << " after " << c.previous;
  }
}

TEST(RowControl, RowsGetCoarserOnlyWhenAPictureOutgrowsItsPlan) {
  SimulatedEncode encode(tall_params());
  EXPECT_THAT(row_qp_rises(encode, kI, 100 * kUsualBits), Each(0)) << "the first of its type";

  SimulatedEncode settled(tall_params());
  settle(settled);
  EXPECT_THAT(row_qp_rises(settled, kP, kUsualBits), Each(0));
  EXPECT_THAT(row_qp_rises(settled, kP, kUsualBits / 2), Each(0));
  // By at most 4 a row, and only until the rest of the picture fits.
  EXPECT_THAT(row_qp_rises(settled, kP, 12 * kUsualBits), ElementsAre(0, 4, 8, 12, 15, 15, 15, 15));

  const StorablePicture& flood = settled.start(kP);
  // 4 CTUs of 1,000,000 bits overrun the buffer with the first row.
  settled.code_row(0, flood.frame_qp, 1'000'000);
  EXPECT_EQ(flood.row_qp, 51) << "an empty buffer lifts the limit on the step";
}

TEST(RowControl, NeedsOneQuantisationGroupPerCtu) {
  // Depth 0 switches QP deltas off, and depth 1 allows groups smaller than a CTU; the rows keep
  // the frame QP in both, even in a picture 12 times the usual size.
  for (const int depth : {0, 1}) {
    auto params = tall_params();
    params->pps.cu_qp_delta_enabled_flag = depth > 0;
    params->pps.diff_cu_qp_delta_depth = depth;
    SimulatedEncode encode(std::move(params));
    settle(encode);
    EXPECT_THAT(row_qp_rises(encode, kP, 12 * kUsualBits), Each(0));
    EXPECT_EQ(encode.context.picture->qp_mean, encode.context.picture->frame_qp);
  }
}

TEST(RowControl, RowsMayEndInAnyOrder) {
  SimulatedEncode encode(tall_params());
  settle(encode);
  const StorablePicture& picture = encode.start(kP);
  for (const int row : {1, 0, 2, 5, 4, 3, 7, 6}) {
    encode.code_row(row, 30 + row, 250);
    EXPECT_GE(picture.row_qp, picture.frame_qp);
  }
  // 8 rows of 4 CTUs at 250 bits make 8000, and the mean of QPs 30 to 37 is 33.5.
  rate_control_end_frame(encode.control, encode.context, 8000);
  EXPECT_EQ(picture.qp_mean, 33.5f);
}

TEST(RowControl, BRowsFollowOnlyTheRowsThatTheirReferencesHaveCoded) {
  SimulatedEncode encode(tall_params());
  // Puts 49 in every buffer, so that a row QP left from earlier use would show in the result.
  for (auto& earlier : encode.pool) {
    for (RowRate& row : earlier->rows) row.qp = 49;
  }
  StorablePicture& before = encode.start(kP, 0);
  StorablePicture& after = encode.start(kP, 2);
  before.qp_mean = after.qp_mean = 20;
  before.rows[1].qp = 24;
  after.rows[1].qp = 28;
  before.rows[2].qp = after.rows[2].qp = 12;
  before.row_qp = 33;
  after.row_qp = 20;

  const StorablePicture& picture = encode.start(kB, 1, &before, &after);
  std::vector<int> next_qps;
  for (int row = 0; row < 3; ++row) {
    encode.code_row(row, picture.row_qp, 100);
    next_qps.push_back(picture.row_qp);
  }
  // Row 1 takes the larger of 24 and 28, plus 2. The 12s of row 2 would give 14, below the frame
  // QP, which holds instead. Row 3 is not yet coded in either reference, so the larger row_qp, 33,
  // is used.
  EXPECT_THAT(next_qps, ElementsAre(28 + 2, picture.frame_qp, 33 + 2));
}

}  // namespace
}  // namespace rizid
