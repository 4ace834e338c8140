/*
 * Covers the parameter sets in two directions. For the encoder's own sets, a configuration goes
 * through params_for, and the test looks at the written bytes or at the derived fields. For
 * foreign sets, the path is reversed: the sets are altered first, and
 * derive_config_from_parameter_sets must then bring the configuration and the slice count into
 * line with them.
 */
#include <gtest/gtest.h>

#include "bitstream/bit_strings.h"
#include "bitstream/parameter_set_writers.h"
#include "bitstream/sample_sets.h"

namespace rizid {
namespace {

// The level shows up as 5d, which is 93. The 03 after each pair of zeros is emulation prevention
// and not part of the VPS, so a changed field may also move or remove such bytes.
TEST(OwnParameterSets, VpsBytes) {
  EncoderConfig config = full_hd_config();
  config.level_idc = 93;
  EXPECT_EQ(written_by(write_vps, params_for(config)->vps),
            hex("00 00 00 01 40 01 0c 01 ff ff 01 60 00 00 03 00 80 00 00 03 00 00 03 00 5d 2c 0c "
                "00 00 03 00 04 00 00 03 00 79 40"));
}

TEST(OwnParameterSets, SpsBytes) {
  EXPECT_EQ(written_by(write_sps, params_for(full_hd_config())->sps),
            hex("00 00 00 01 42 01 01 01 60 00 00 03 00 80 00 00 03 00 00 03 00 78 a0 03 c0 80 10 "
                "e5 94 b9 24 d1 2e f0 10 10 00 00 03 00 10 00 00 03 01 e0 80"));
}

// The same configuration is altered step by step: the last expectation has wavefront off as well
// as deblocking.
TEST(OwnParameterSets, PpsBytes) {
  const Bytes header = hex("00 00 00 01 44 01");
  EncoderConfig config = full_hd_config();
  EXPECT_EQ(written_by(write_pps, params_for(config)->pps), header + hex("c0 73 c1 89"));
  config.wavefront = false;
  EXPECT_EQ(written_by(write_pps, params_for(config, 4)->pps), header + hex("c0 73 c2 93 89"));
  config.deblocking_disabled = true;
  EXPECT_EQ(written_by(write_pps, params_for(config)->pps), header + hex("c0 73 c0 d2 40"));
}

// Width 1917 is first rounded up to 1918, then coded as 1920, a multiple of the 16-sample minimum
// CU. Offsets count in chroma samples, two luma samples each: (1920 - 1918) / 2 = 1 and (1088 -
// 1080) / 2 = 4. With a minimum CU of 8, 1080 lines would need no cropping.
TEST(OwnParameterSets, CropToTheEvenSize) {
  EncoderConfig config = full_hd_config();
  config.width = 1917;
  config.sizes.log2_min_cu = 4;
  const SequenceParameterSet sps = params_for(config)->sps;
  EXPECT_EQ(sps.pic_width_in_luma_samples, 1920);
  EXPECT_EQ(sps.pic_height_in_luma_samples, 1088);
  EXPECT_TRUE(sps.conformance_window.flag);
  EXPECT_EQ(sps.conformance_window.right_offset, 1);
  EXPECT_EQ(sps.conformance_window.bottom_offset, 4);
}

// A run of 3 needs 5 pictures; a run of 40 takes as many as the level allows, and that grows as
// the picture shrinks against the level's limit. Level 4 holds 2,228,224 samples: 1920x1080 gets 6
// pictures, 1920x800 is under three quarters and gets 8, and 1920x576 is under half and gets 12.
TEST(OwnParameterSets, BufferTheLongestBRunWithinTheLevel) {
  const struct {
    int b_run;
    bool pyramid;
    int level_idc, height, dpb_size, reorder;
  } cases[] = {{3, true, 120, 1080, 5, 2},  {3, false, 120, 1080, 5, 1},
               {40, true, 120, 1080, 6, 2}, {40, true, 120, 800, 8, 2},
               {40, true, 120, 576, 12, 2}, {40, true, 150, 1080, 16, 2},
               {40, true, 30, 1080, 6, 2},  {40, true, 7, 1080, 6, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(&c - cases);
    EncoderConfig config = full_hd_config();
    config.longest_b_run = c.b_run;
    config.b_pyramid = c.pyramid;
    config.level_idc = c.level_idc;
    config.height = c.height;
    const SequenceParameterSet sps = params_for(config)->sps;
    EXPECT_EQ(sps.ordering.max_dec_pic_buffering, c.dpb_size);
    EXPECT_EQ(sps.ordering.max_num_reorder_pics, c.reorder);
    // A slice that refers to the picture before and to the one at the end of the run must find its
    // set in the SPS, and so need not spell it out.
    EXPECT_TRUE(choose_slice_rps(sps, explicit_set({-1, c.b_run})).short_term_ref_pic_set_sps_flag);
  }
}

// Format 1 and full range are set in the configuration, but without explicit_video_signal they
// give way to 5, unspecified, and to false. The colour fields still come through.
TEST(OwnParameterSets, AColourDescriptionAloneLeavesFormatAndRangeUnspecified) {
  EncoderConfig config = full_hd_config();
  config.video_signal = {false, 1, true, true, 9, 16, 10};
  config.colour_description = true;
  const VideoSignalType signal = params_for(config)->sps.vui.video_signal;
  EXPECT_TRUE(signal.video_signal_type_present_flag);
  EXPECT_EQ(signal.video_format, 5);
  EXPECT_FALSE(signal.video_full_range_flag);
  EXPECT_EQ(signal.transfer_characteristics, 16);

  config.explicit_video_signal = true;
  EXPECT_EQ(params_for(config)->sps.vui.video_signal.video_format, 1);
}

// Starts from sets full of foreign values, so a field that init_parameter_sets failed to reset
// would show in the bytes. Only fields that get written are compared.
TEST(OwnParameterSets, KeepNothingOfAnEarlierImport) {
  const auto fresh = params_for(full_hd_config());
  const auto reused = foreign_params();
  init_parameter_sets(*reused);
  EXPECT_EQ(written_by(write_vps, reused->vps), written_by(write_vps, fresh->vps));
  EXPECT_EQ(written_by(write_sps, reused->sps), written_by(write_sps, fresh->sps));
  EXPECT_EQ(written_by(write_pps, reused->pps), written_by(write_pps, fresh->pps));
}

// These bytes were checked field by field with an independent parser.
TEST(ForeignParameterSets, Bytes) {
  const auto params = foreign_params();
  EXPECT_EQ(written_by(write_vps, params->vps),
            hex("00 00 00 01 40 01 3c 01 ff ff 01 60 00 00 03 00 80 00 00 03 00 00 03 00 78 99 8a "
                "09 c9 00 00 03 03 e9 00 00 75 30 95 34 01 7b dc ec"));
  EXPECT_EQ(written_by(write_sps, params->sps),
            hex("00 00 00 01 42 01 31 01 60 00 00 03 00 80 00 00 03 00 00 03 00 78 08 20 03 c0 80 "
                "10 e6 99 0b 94 54 22 49 0a a4 46 b5 59 53 90 de ff c0 02 40 02 2a c2 44 02 a8 c6 "
                "63 88 13 00 00 03 00 01 00 00 03 00 1e 7b 11 e9 12 3a 56 d4 80 ca 05 b0 52 1f 80 "
                "c9 02 88 54 19 85 8a 29 01 51 2c da 1b 41 01 90 08"));
  EXPECT_EQ(written_by(write_pps, params->pps),
            hex("00 00 00 01 44 01 02 00 43 4c a0 c8 90 32 19 8a d1 5e 18 d2 e0 10"));
}

// With tiles, there is one slice for each of the three tile rows. Without them, and with no
// segment bound, the default of 4 returns; wavefront brings it down to 1. `config` is a reference,
// so each new derivation is seen through it.
TEST(ForeignParameterSets, DictateTheConfiguration) {
  const auto params = foreign_params();
  params->sps.log2_diff_max_min_luma_coding_block_size = 2;
  derive_config_from_parameter_sets(*params);
  const EncoderConfig& config = params->config;
  EXPECT_EQ(config.sizes, (BlockSizes{5, 3, 2, 5}));
  EXPECT_TRUE(config.scaling_lists);
  EXPECT_FALSE(config.amp || config.wavefront || config.sao);
  EXPECT_EQ(params->slice_count, 3);

  params->pps.tiles_enabled_flag = false;
  params->sps.vui.min_spatial_segmentation_idc = 0;
  derive_config_from_parameter_sets(*params);
  EXPECT_EQ(params->slice_count, 4);

  params->pps.entropy_coding_sync_enabled_flag = true;
  derive_config_from_parameter_sets(*params);
  EXPECT_TRUE(config.wavefront && config.sao);
  EXPECT_EQ(params->slice_count, 1);
}

// Without tiles, an SPS's min_spatial_segmentation_idc bounds the luma samples of a slice to
// 4 / (idc + 4) of the picture. The 34 CTU rows of 32 here make 4 slices of up to 9 rows by
// default, 288 lines where the bound of 12 allows 270; 8 slices are the most there may be.
TEST(ForeignParameterSets, PlainSlicesKeepWithinTheDeclaredSegmentSize) {
  const auto params = foreign_params();
  params->sps.log2_diff_max_min_luma_coding_block_size = 2;
  params->pps.tiles_enabled_flag = false;
  // An idc of 20 allows 4 / 24 of the 1080 lines, which is 180, or 5 whole rows of 32; 34 rows
  // then take 7 slices. An idc of 12 that is not declared changes nothing, and 4095 stops at the
  // limit of 8.
  const struct {
    bool declared;
    int idc;
    int slices;
  } cases[] = {{true, 0, 4}, {false, 12, 4}, {true, 12, 5}, {true, 20, 7}, {true, 4095, 8}};
  // `params` is carried from row to row, so the count has to follow from the SPS as it stands and
  // not from the count derived before.
  for (const auto& c : cases) {
    params->sps.vui.bitstream_restriction_flag = c.declared;
    params->sps.vui.min_spatial_segmentation_idc = c.idc;
    derive_config_from_parameter_sets(*params);
    EXPECT_EQ(params->slice_count, c.slices) << c.declared << " " << c.idc;
  }
}

}  // namespace
}  // namespace rizid
