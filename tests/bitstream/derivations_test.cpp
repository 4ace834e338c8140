/*
 * Runs the derivations of level, tile rows, frame timing and sample aspect ratio over tables of
 * inputs and expected results. The tables lean on the edges: values on either side of a limit,
 * rates beyond what the fields can hold, and NaN. Failures name the row by its index or its rate,
 * so a row can be found without stepping through the loop.
 */
#include <gtest/gtest.h>

#include <limits>

#include "bitstream/aspect_ratio.h"
#include "bitstream/frame_timing.h"
#include "bitstream/level.h"
#include "rizid/rizid.h"

namespace rizid {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();

// A level_idc is thirty times the level number. 1920x1088 at 30 pictures a second is 62,668,800
// samples, within level 4 (120); at 60 it is twice that and needs 4.1 (123). A demand that
// outgrows the levels, such as the rate of 3e38, ends at 186 and does not fail.
TEST(Level, IsTheLowestThatMeetsEveryDemand) {
  const struct {
    LevelDemands demands;
    bool high_tier;
    int level_idc;
  } cases[] = {
      {{192, 192, 15, 128'000}, false, 30},
      {{1920, 1088, 30, 8'000'000}, false, 120},
      {{1920, 1088, 60, 8'000'000}, false, 123},
      {{1920, 1088, 30}, false, 186},
      {{1920, 1088, 30, 8'000'000, 30'000'000}, false, 153},
      {{1920, 1088, 30, 8'000'000, 30'000'000}, true, 120},
      {{3840, 2176, 60, 40'000'000}, false, 153},
      {{4096, 64, 1, 1}, false, 120},  // by its width alone
      {{64, 64, 1, 1, 0, 1, 3}, false, 93},
      {{64, 64, 1, 1, 0, 11, 1}, false, 180},
      {{64, 64, 1, 900'000'000}, true, 186},
      {{65536, 65536, 0.001f, 1}, false, 180},  // 2^32 samples
      {{8192, 4096, 128, 1}, false, 186},       // 2^32 samples a second
      {{64, 64, 3e38f, 1}, false, 186},
  };
  EncoderConfig config;
  config.level_idc = kDeriveLevel;
  for (const auto& c : cases) {
    config.high_tier = c.high_tier;
    EXPECT_EQ(derive_level_idc(config, c.demands), c.level_idc) << "case " << &c - cases;
  }
  // A level that is set is not raised to fit. Row 1 needs 120, so 93 is answered with 0.
  config.level_idc = 93;
  EXPECT_EQ(derive_level_idc(config, cases[1].demands), 0);
}

// Size decides whether there are tiles: 704 lines stay whole where 706 are split into 4, and a
// width of 256 allows what 254 does not. The level then caps the count, so that 2160 lines get 8
// rows at 150 but 5 at 120. An idc that is no level, such as 7, gives a single row.
TEST(Level, BoundsTheDefaultTileRows) {
  const struct {
    int width, height, level_idc, rows;
  } cases[] = {{1920, 1080, 120, 4}, {1920, 1080, 93, 3},  {1920, 1080, 60, 1},
               {1920, 1080, 7, 1},   {3840, 2160, 150, 8}, {3840, 2160, 120, 5},
               {1280, 704, 120, 1},  {256, 706, 120, 4},   {254, 1080, 120, 1}};
  for (const auto& c : cases) {
    EncoderConfig config;
    config.width = c.width;
    config.height = c.height;
    config.level_idc = c.level_idc;
    EXPECT_EQ(derive_default_tile_rows(config), c.rows) << "case " << &c - cases;
  }
}

// The rate is time_scale / num_units_in_tick. Rates near a usual one snap to it: 29.97 becomes
// 30000/1001 and 23.99 becomes 24. Slow rates are held as a period, so 0.005 is one picture in 200
// seconds. 500000.5 is rounded, as 10000 times that would not fit into 32 bits. Rates that cannot
// be expressed leave both fields zero.
TEST(FrameTiming, ExpressesTheRateOrIsAbsent) {
  const struct {
    float rate;
    uint32_t num_units_in_tick, time_scale;
  } cases[] = {{25, 1, 25},
               {29.97f, 1001, 30000},
               {23.976f, 1001, 24000},
               {23.99f, 1, 24},
               {7.51f, 2, 15},
               {120, 1, 120},
               {14.985f, 1001, 15000},
               {12.5f, 10000, 125000},
               {1 / 3600.f, 3600, 1},
               {0.005f, 200, 1},
               {500000.5f, 1, 500001},
               {0, 0, 0},
               {1e-30f, 0, 0},
               {3e38f, 0, 0},
               {kNan, 0, 0}};
  for (const auto& c : cases) {
    const TimingInfo timing = timing_from_frame_rate(c.rate);
    EXPECT_EQ(timing.present_flag, c.time_scale != 0) << c.rate;
    EXPECT_EQ(timing.num_units_in_tick, c.num_units_in_tick) << c.rate;
    EXPECT_EQ(timing.time_scale, c.time_scale) << c.rate;
  }
}

// The sample ratio is the display ratio times height over width: 2 x 1080 / 1920 is 9:8. 1.78 is
// taken as 16:9, which makes 1920x800 exactly 20:27. 2.35 on 8186x4318 reduces no further than
// 101473:81860, too large for 16-bit fields, and gives idc 0, whereas the extreme ratios are
// clamped to 65535.
TEST(SampleAspectRatio, FollowsFromTheDisplayAspectRatio) {
  const struct {
    float display;
    int width, height, idc, sar_width = 1, sar_height = 1;
  } cases[] = {
      {1.333f, 720, 576, 2},         {1.333f, 480, 480, 11},        {1.333f, 1024, 768, 255},
      {1.78f, 1920, 1080, 1},        {1.78f, 1440, 1080, 14},       {1.78f, 1920, 800, 255, 20, 27},
      {2, 1920, 1080, 255, 9, 8},    {1.6f, 1280, 720, 255, 9, 10}, {2.35f, 8186, 4318, 0},
      {3e38f, 2, 16, 255, 65535, 1}, {1e-30f, 16, 2, 255, 1, 65535}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    SequenceParameterSet sps;
    derive_vui_sample_aspect_ratio(sps, c.display, c.width, c.height);
    EXPECT_TRUE(sps.vui_parameters_present_flag);
    EXPECT_EQ(sps.vui.aspect_ratio_idc, c.idc);
    EXPECT_EQ(sps.vui.sar_width, c.sar_width);
    EXPECT_EQ(sps.vui.sar_height, c.sar_height);
    // Called on the set just filled in, so that a display ratio of 0 has to take the VUI away
    // again.
    derive_vui_sample_aspect_ratio(sps, 0, c.width, c.height);
    EXPECT_FALSE(sps.vui_parameters_present_flag);
  }
}

// Idc 14 is 4:3, which turns 1440x1080 into 16:9. Two rows miss their target by the same factor of
// 45/44, yet 12:11 on 720x576 passes for 4:3 while square samples fail for 704/576; a plain
// tolerance on the quotient would not satisfy both.
TEST(SampleAspectRatio, IsCheckedAgainstTheTarget) {
  const struct {
    bool fits;
    float target;
    int width, height, idc, sar_width = 0, sar_height = 0;
  } cases[] = {{true, 16 / 9.f, 1440, 1080, 14},
               {false, 4 / 3.f, 1440, 1080, 14},
               {true, 4 / 3.f, 720, 576, 2},
               {true, 4 / 3.f, 720, 576, 255, 12, 11},
               {false, 704 / 576.f, 720, 576, 1},
               {true, 16 / 9.f, 480, 480, 7},
               {true, 4 / 3.f, 480, 576, 10},
               {false, 4 / 3.f, 480, 480, 10},
               {false, 1, 64, 64, 0},
               {false, 1, 64, 64, 17},
               {false, 1, 720, 720, 255, 0, 0},
               {false, kNan, 720, 576, 2}};
  for (const auto& c : cases) {
    VuiParameters vui;
    vui.aspect_ratio_idc = c.idc;
    vui.sar_width = c.sar_width;
    vui.sar_height = c.sar_height;
    EXPECT_EQ(check_sample_aspect_ratio(vui, false, c.width, c.height, c.target),
              c.fits ? kReasonNone : kReasonSpsAspectRatio)
        << "case " << &c - cases;
  }
  // Without a ratio in the VUI, the target plays no part here and the second argument decides:
  // false passes even a target of 2 on a square picture, and true refuses even a target of 1.
  VuiParameters silent;
  silent.aspect_ratio_info_present_flag = false;
  EXPECT_EQ(check_sample_aspect_ratio(silent, false, 64, 64, 2), kReasonNone);
  EXPECT_EQ(check_sample_aspect_ratio(silent, true, 64, 64, 1), kReasonSpsAspectRatio);
}

}  // namespace
}  // namespace rizid
