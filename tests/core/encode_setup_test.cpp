/*
 * Checks what make_encoder_params derives from an EncoderConfig, and what it refuses. Each test
 * starts from the plain config that config_of returns, changes the few members it is about, and
 * compares the resulting parameters with numbers worked out by hand. Block sizes are also tested
 * on their own, by running legal_block_sizes over a whole grid of inputs with is_legal as an
 * independent judge. The last test feeds parameter sets made by one call back into a second call
 * as an import.
 */
#include "core/encode_setup.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rizid {
namespace {

EncoderConfig config_of(int width, int height) {
  EncoderConfig config;
  config.width = width;
  config.height = height;
  config.frame_rate = 30;
  config.level_idc = kDeriveLevel;
  config.pattern_span = 12;
  config.longest_b_run = 2;
  return config;
}

// The limits are on log2 values. That the smallest CU fits in the CTU needs no check of its own,
// as it follows from min_cu <= max_tu <= ctu. The CTU has no upper limit here, so callers must
// stay at 6 or below.
bool is_legal(const BlockSizes& s) {
  return s.log2_ctu >= 4 && s.log2_min_tu >= 2 && s.log2_min_tu < s.log2_min_cu &&
         s.log2_min_cu <= s.log2_max_tu && s.log2_max_tu <= std::min(s.log2_ctu, 5) &&
         s.log2_max_tu >= s.log2_ctu - 2;
}

TEST(EncodeSetup, MakesEveryCombinationOfBlockSizesLegalAndKeepsLegalOnes) {
  for (int i = 0; i < 256; ++i) {
    // Reads i as four base-4 digits, so 256 values cover every combination. For i = 228 = 0 + 1 *
    // 4 + 2 * 16 + 3 * 64 the set is {3, 4, 4, 5}.
    const BlockSizes set{3 + i % 4, 3 + i / 4 % 4, 2 + i / 16 % 4, 2 + i / 64};
    const BlockSizes coded = legal_block_sizes(set);
    EXPECT_TRUE(is_legal(coded)) << i;
    EXPECT_EQ(coded == set, is_legal(set)) << i;
  }
  // A CTU of 8 is raised to 16, and the largest transform comes down from 32 to 16 to fit it.
  EXPECT_EQ(legal_block_sizes({3, 3, 2, 5}), (BlockSizes{4, 3, 2, 4}));
  // The smallest CU comes down from 64 to 32 and the largest transform goes up from 4 to 32, so
  // that they meet.
  EXPECT_EQ(legal_block_sizes({6, 6, 2, 2}), (BlockSizes{6, 5, 2, 5}));
}

// HEVC's level 6.2 allows 35,651,584 luma samples and no side above the root of eight times that,
// 16888. So 16889 x 64 fails by its side and 8192 x 8193 by its area, while 8192 x 4320 =
// 35,389,440 still fits. The product of the last pair, 2^60, would overflow 32 bits.
TEST(EncodeSetup, RefusesSizesThatCannotBeCoded) {
  for (const auto& [width, height] :
       {std::pair{0, 64}, {64, 0}, {16889, 64}, {64, 65536}, {8192, 8193}, {1 << 30, 1 << 30}}) {
    EXPECT_FALSE(make_encoder_params(config_of(width, height))) << width << 'x' << height;
  }
  EXPECT_TRUE(make_encoder_params(config_of(1, 1)));
  EXPECT_TRUE(make_encoder_params(config_of(8192, 4320)));
}

TEST(EncodeSetup, LargePicturesGetTheirPresetUnlessItIsOff) {
  EncoderConfig config = config_of(7680, 4320);
  config.sizes.log2_ctu = 5;
  const auto preset = make_encoder_params(config);
  EXPECT_EQ(preset->config.sizes, (BlockSizes{6, 4, 3, 5}));
  EXPECT_FALSE(preset->sps.amp_enabled_flag);
  config.large_picture_mode = false;
  EXPECT_EQ(make_encoder_params(config)->config.sizes, config.sizes);
}

TEST(EncodeSetup, DerivesLevelSlicesAndSearchRanges) {
  EncoderConfig config = config_of(1920, 1080);
  config.high_tier = false;
  config.bitrate = 8'000'000;
  config.wavefront = false;
  config.thread_count = 4;
  const auto params = make_encoder_params(config);
  EXPECT_EQ(params->vps.profile_tier_level.general_level_idc, 120);
  EXPECT_EQ(params->sps.log2_max_pic_order_cnt_lsb, 7);
  EXPECT_EQ(params->horizontal_search_range, 1920);
  EXPECT_EQ(params->vertical_search_range, 128);
  // 1080 lines make 17 rows of 64. Four slices begin at 17 * i / 4 rounded down, which is 0, 4, 8
  // and 12, and the last one takes the extra row.
  ASSERT_EQ(params->slice_count, 4);
  EXPECT_EQ(params->slices[2].first, 8);
  EXPECT_EQ(params->slices[2].end, 12);
  EXPECT_EQ(params->slices[3].end, 17);
}

// Frame threads share the height; the downward range is half a share, rounded up to 16 lines, and
// never less, or the search could not keep a block of a short picture where it is.
TEST(EncodeSetup, TheDownwardRangeFollowsTheShareOfTheHeightButKeepsSixteenLines) {
  struct Case {
    int width, height, frame_threads, range;
  };
  // For 360 lines and 4 threads a share is 90, half of it 45, and the range 48. With 15 threads
  // half a share is 12, which becomes 16.
  for (const Case c : {Case{1920, 1080, 1, 1920}, Case{1920, 1080, 4, 128}, Case{640, 360, 4, 48},
                       Case{640, 360, 15, 16}, Case{640, 360, 16, 16}, Case{176, 144, 12, 16},
                       Case{64, 64, 32, 16}}) {
    EncoderConfig config = config_of(c.width, c.height);
    config.wavefront = false;
    config.thread_count = c.frame_threads;
    const auto params = make_encoder_params(config);
    ASSERT_TRUE(params);
    EXPECT_EQ(params->vertical_search_range, c.range)
        << c.width << 'x' << c.height << ", " << c.frame_threads << " frame threads";
  }
}

TEST(EncodeSetup, TheLongestPatternStillGivesLegalHeaders) {
  EncoderConfig config = config_of(1920, 1080);
  config.level_idc = 120;
  config.pattern_span = 3 * 399;
  config.longest_b_run = 398;
  const auto params = make_encoder_params(config);
  EXPECT_EQ(params->sps.log2_max_pic_order_cnt_lsb, 16);
  // A 1920 x 1080 picture fills more than three quarters of what level 4 allows, and HEVC then
  // limits the buffer to 6 pictures however long the pattern is.
  EXPECT_EQ(params->sps.ordering.max_dec_pic_buffering, 6);
}

TEST(EncodeSetup, AnImportDecidesTilesAndVectorRangesButNotTheThreadSplit) {
  EncoderConfig config = config_of(256, 256);
  const auto own = make_encoder_params(config);
  ImportedParameterSets imported{own->vps, own->sps, own->pps, {}};
  imported.pps.entropy_coding_sync_enabled_flag = imported.pps.uniform_spacing_flag = false;
  imported.pps.tiles_enabled_flag = true;
  imported.pps.num_tile_rows = 2;
  // 256 lines are four rows of 64, so the heights have to add up to 4. They count only because
  // uniform spacing was switched off above; the second slice then covers row 3 alone.
  imported.pps.row_heights = {3, 1};
  // The vector limits belong to the bitstream restrictions, which are themselves part of the VUI,
  // so both flags are needed for the limits to apply.
  imported.sps.vui_parameters_present_flag = imported.sps.vui.bitstream_restriction_flag = true;
  imported.sps.vui.log2_max_mv_length_horizontal = 15;
  imported.sps.vui.log2_max_mv_length_vertical = 0;
  config.thread_count = 8;

  const auto params = make_encoder_params(config, &imported);
  EXPECT_FALSE(params->config.wavefront);
  EXPECT_EQ(params->config.frame_threads, 4);
  EXPECT_EQ(params->slices[1].first, 3);
  EXPECT_EQ(params->slices[1].end, 4);
  EXPECT_EQ(params->horizontal_search_range, 1);
  EXPECT_EQ(params->mv_bound.x, 1 << 15);
  EXPECT_EQ(params->mv_bound.y, 1);  // a vertical component of -1 or 0
  EXPECT_EQ(own->mv_bound.y, 1 << 15);
}

}  // namespace
}  // namespace rizid
