/*
 * Runs the rate controller on simulated pictures and checks the bit rate it reaches, the QPs it
 * picks and the state it keeps. start lets the controller plan a picture; code_picture reports
 * rows of made-up sizes and ends it. Plans depend on what was started and ended before, so the
 * order of calls matters to the expected numbers. code_groups supplies the longer sequences.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ratecontrol/simulated_encode.h"

namespace rizid {
namespace {

using enum SliceType;

// Codes groups of an anchor and `b_run` B pictures, every eighth anchor an I picture, and calls
// `check` with each picture and its size.
template <class Check>
void code_groups(SimulatedEncode& encode, int groups, int b_run, Check check) {
  constexpr PerSliceType<double> kBitsAtQscale1{{40'000, 100'000, 400'000}};
  const auto code = [&](const StorablePicture& picture) {
    // The size is an argument, so the picture is coded and ended before check runs and sees its
    // final qp_mean.
    check(picture, encode.code_picture(kBitsAtQscale1[picture.slice_type]));
    return &picture;
  };
  const StorablePicture* before = code(encode.start(kI));
  for (int group = 1; group <= groups; ++group) {
    // The anchor is coded before the B pictures that precede it in output order: with a b_run of 2
    // the POCs run 0, 3, 1, 2, 6, 4, 5.
    const StorablePicture* after = code(encode.start(group % 8 ? kP : kI, group * (b_run + 1)));
    // Both anchors must still be in the encoder's pool while these are coded. That takes up to 2 *
    // b_run + 2 of its 8 pictures, so b_run may be 3 at most.
    for (int i = 1; i <= b_run; ++i) code(encode.start(kB, before->poc + i, before, after));
    before = after;
  }
}

// The coded grid of 5 x 5 CTUs is smaller than that of the aligned size.
TEST(RateControl, LandsOnTheTargetBitRate) {
  for (const int b_run : {0, 2}) {
    for (const uint32_t bitrate : {100'000, 400'000, 1'500'000}) {
      SCOPED_TRACE(testing::Message() << b_run << " B pictures, " << bitrate << " bit/s");
      auto params = make_params(144, 136, 5, bitrate);
      params->config.longest_b_run = b_run;
      SimulatedEncode encode(std::move(params));
      double total = 0;
      // Makes 481 pictures for either b_run: the first one and 480 in groups of 1 or 3.
      code_groups(encode, 480 / (b_run + 1), b_run,
                  [&](const StorablePicture& picture, int64_t bits) {
                    total += bits;
                    EXPECT_GE(picture.qp_mean, picture.frame_qp);
                  });
      // Mean bits per picture times 25 pictures a second is the rate, which may miss the target by
      // a tenth.
      EXPECT_NEAR(total * 25 / encode.control.frames_coded / bitrate, 1, 0.1);
    }
  }
}

TEST(RateControl, ExtremeSettingsKeepTheModelFinite) {
  constexpr uint32_t kHighest = std::numeric_limits<uint32_t>::max();
  using Float = std::numeric_limits<float>;
  const std::pair<uint32_t, uint32_t> kRates[] = {
      {1, 0}, {kHighest, 0}, {kHighest, 1}, {1, kHighest}, {400'000, 10'000}};
  for (const int side : {32, 48}) {  // without and with an inner block
    for (const auto& [bitrate, max_bitrate] : kRates) {
      for (const float fps : {Float::denorm_min(), 0.01f, 0.5f, 25.f, 1e9f, Float::max()}) {
        SCOPED_TRACE(testing::Message() << side << " samples, " << bitrate << " bit/s, at most "
                                        << max_bitrate << ", " << fps << " pictures/s");
        auto params = make_params(side, side, 4, bitrate);
        params->config.max_bitrate = max_bitrate;
        params->config.frame_rate = fps;
        SimulatedEncode encode(std::move(params));
        const RateControl& control = encode.control;
        // The pattern announced no B pictures, yet some come.
        code_groups(encode, 200, 1, [&](const StorablePicture& picture, int64_t) {
          ASSERT_TRUE(picture.qp_mean >= RateControl::kQpMin && picture.qp_mean <= 51);
          // One test covers both values, as a sum with an infinity or a NaN is not finite.
          ASSERT_TRUE(std::isfinite(picture.planned_bits + control.vbv_fill));
          for (const double value :
               {control.complexity_sum, control.wanted_bits, control.last_qscale}) {
            ASSERT_TRUE(std::isfinite(value) && value > 0) << value;
          }
        });
      }
    }
  }
}

// Two columns of 16 x 16 CTUs leave no inner block, so the frame cost is 0, and the QP stays at 26
// even at 1000 bit/s.
TEST(RateControl, PicturesWithoutInnerBlocksKeepQp26InEveryRow) {
  SimulatedEncode encode(make_params(32, 256, 4, 1000));
  code_groups(encode, 20, 0, [](const StorablePicture& picture, int64_t) {
    EXPECT_EQ(picture.frame_qp, 26);
    EXPECT_EQ(picture.qp_mean, 26);
  });
}

// So high a maximum keeps the buffer from shaping the QPs in tests of the complexity model and the
// step limits.
std::unique_ptr<EncoderParams> with_boundless_buffer(std::unique_ptr<EncoderParams> params) {
  params->config.max_bitrate = 1'000'000'000;
  return params;
}

TEST(RateControl, FirstPictureFollowsTheComplexityModel) {
  for (const uint32_t bitrate : {20'000, 50'000, 300'000}) {
    SimulatedEncode encode(with_boundless_buffer(make_params(128, 128, 4, bitrate)));
    const StorablePicture& picture = encode.start(kI);
    const double rate_factor = bitrate / 25.0 / (0.01 * std::pow(700'000, 0.6) * 8);
    const double qscale = std::pow(picture.frame_cost, 0.4) / rate_factor;
    // A qscale of 0.85 is QP 12 and each doubling adds 6, so twice the bit rate halves the qscale
    // and lowers the QP by 6.
    EXPECT_EQ(picture.frame_qp, std::lround(12 + 6 * std::log2(qscale / 0.85))) << bitrate;
  }
}

TEST(RateControl, PPicturesMoveByLimitedStepsAndAnIPictureTakesTheAverage) {
  auto params = with_boundless_buffer(make_params(128, 128, 4, 100'000));
  // Without QP deltas the rows keep the frame QP, so the huge pictures below do not raise their
  // own mean.
  params->pps.cu_qp_delta_enabled_flag = false;
  SimulatedEncode encode(std::move(params));
  const int first_qp = encode.start(kI).frame_qp;
  // Far over the target: 4 at a time, and 8 once four pictures have ended.
  for (const int rise : {4, 8, 12, 20}) {
    encode.code_picture(1e7);
    EXPECT_EQ(encode.start(kP).frame_qp, first_qp + rise);
  }
  encode.code_picture(1e7);
  // The fading average lies 9.9 above the first QP, and an I picture 2.9 below that.
  EXPECT_EQ(encode.start(kI).frame_qp, first_qp + 7);
}

TEST(RateControl, BPictureTakesItsQpFromItsReferences) {
  const struct {
    SliceType before, after;
    float qp_before, qp_after;
    int expected;
  } kCases[] = {
      {kP, kP, 20, 32, 30},  // (20 * 1 + 32 * 2) / 3 + 2.27
      {kI, kP, 20, 32, 34}, {kP, kI, 20, 32, 22}, {kI, kI, 20, 32, 31},  // 26 + 2.91 + 2.27
      {kP, kB, 51, 51, 51},
  };
  SimulatedEncode encode(make_params(64, 64, 4, 100'000));
  for (const auto& c : kCases) {
    StorablePicture before, after;
    before.slice_type = c.before;
    before.qp_mean = c.qp_before;
    after.slice_type = c.after;
    after.qp_mean = c.qp_after;
    after.poc = 3;
    EXPECT_EQ(encode.start(kB, 1, &before, &after).frame_qp, c.expected);
  }
}

TEST(RateControl, PicturesInFlightReserveTheirShareOfTheBuffer) {
  auto params = make_params(128, 128, 4, 100'000);
  params->config.max_bitrate = 50'000;
  SimulatedEncode encode(std::move(params));
  StorablePicture& first = encode.start(kI);
  EXPECT_NEAR(first.vbv_fill_at_start, 40'000, 0.01);
  EXPECT_NEAR(first.planned_bits, 20'000, 0.01);  // half of what the buffer holds

  const StorablePicture& second = encode.start(kP);
  EXPECT_NEAR(second.vbv_fill_at_start, 22'000, 0.01);  // 2000 flow in for each picture

  // Starting the second picture has moved the context on, so it is set back to the first. The
  // 20,000 bits reserved for that one are released and its 2000 real ones taken: 22,000 + 20,000 -
  // 2000 = 40,000, less the second picture's reservation.
  encode.context.picture = &first;
  rate_control_end_frame(encode.control, encode.context, 2000);
  EXPECT_NEAR(encode.control.vbv_fill, 40'000 - second.vbv_reserved, 0.01);
}

}  // namespace
}  // namespace rizid
