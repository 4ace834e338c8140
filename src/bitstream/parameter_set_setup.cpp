/*
 * Fills a VPS, SPS and PPS from the encoder's configuration and, for imported sets, goes the other
 * way and overwrites the configuration with what they dictate. Both directions work on one
 * EncoderParams record. When filling, the VPS comes first, because the SPS copies its profile,
 * ordering and timing; the PPS needs only the configuration and the slice count. When importing,
 * the slice count comes last, because it depends on configuration fields that have just been
 * overwritten.
 */
#include "bitstream/parameter_set_setup.h"

#include <algorithm>
#include <cstdint>

#include "bitstream/aspect_ratio.h"
#include "bitstream/frame_timing.h"
#include "bitstream/level.h"

namespace rizid {
namespace {

// The length of a picture side in the stream: whole minimum CUs.
int coded_length(int even_length, const EncoderConfig& config) {
  // With 8x8 minimum CUs a height of 1080 stays 1080; with 16x16 ones it becomes 1088.
  return round_up(even_length, 1 << config.sizes.log2_min_cu);
}

void init_profile_tier_level(ProfileTierLevel& ptl, const EncoderConfig& config) {
  ptl.general_tier_flag = config.high_tier;
  ptl.general_profile_idc = config.profile_idc;
  // The array is indexed by profile number, so profile_idc must be a valid index into it.
  ptl.general_profile_compatibility_flag[config.profile_idc] = true;
  // A Main stream is a Main 10 stream too.
  if (config.profile_idc == 1) ptl.general_profile_compatibility_flag[2] = true;
  ptl.general_progressive_source_flag = !config.interlaced;
  ptl.general_interlaced_source_flag = config.interlaced;
  ptl.general_level_idc = config.level_idc;
}

// No picture needs more than four buffers, so the level's limit never pinches.
void init_ordering(SubLayerOrdering& ordering, const EncoderConfig& config) {
  // The limit depends on the picture size in the stream, so the rounded sides go in, not the
  // configured ones.
  const int max_dpb_size =
      level_max_dpb_size(config.level_idc, coded_length(config.even_width(), config),
                         coded_length(config.even_height(), config));
  // A count that includes the current picture: without B pictures 2, with a run of two B pictures
  // 4. The writer subtracts the 1 that the syntax wants.
  ordering.max_dec_pic_buffering = std::min(config.longest_b_run + 2, max_dpb_size);
  // Without B pictures, coding order is output order. Otherwise an anchor is coded ahead of B
  // pictures that are shown before it, and in a pyramid a B picture can be coded ahead of another
  // one too.
  ordering.max_num_reorder_pics = config.longest_b_run == 0 ? 0 : config.b_pyramid ? 2 : 1;
}

void init_vps(VideoParameterSet& vps, const EncoderConfig& config) {
  // Clears whatever an earlier fill or an import left, so fields not set below have the record's
  // defaults.
  vps = {};
  init_profile_tier_level(vps.profile_tier_level, config);
  init_ordering(vps.ordering, config);
  vps.timing = timing_from_frame_rate(config.frame_rate);
}

void init_picture_size(SequenceParameterSet& sps, const EncoderConfig& config) {
  sps.pic_width_in_luma_samples = coded_length(config.even_width(), config);
  sps.pic_height_in_luma_samples = coded_length(config.even_height(), config);
  Window& window = sps.conformance_window;
  // Window offsets count chroma samples, which in 4:2:0 lie two luma samples apart, hence the
  // halving. It is exact because both lengths are even: 1080 lines coded as 1088 give a
  // bottom_offset of 4.
  window.right_offset = (sps.pic_width_in_luma_samples - config.even_width()) / 2;
  window.bottom_offset = (sps.pic_height_in_luma_samples - config.even_height()) / 2;
  window.flag = window.right_offset != 0 || window.bottom_offset != 0;
}

void init_block_sizes(SequenceParameterSet& sps, const BlockSizes& sizes) {
  sps.log2_min_luma_coding_block_size = sizes.log2_min_cu;
  // The SPS stores the largest sizes as differences from the smallest; block_sizes_of() adds them
  // up again.
  sps.log2_diff_max_min_luma_coding_block_size = sizes.max_cu_depth();
  sps.log2_min_luma_transform_block_size = sizes.log2_min_tu;
  sps.log2_diff_max_min_luma_transform_block_size = sizes.log2_max_tu - sizes.log2_min_tu;
}

// The set of the first picture after an anchor: that anchor and, for a B picture, the next one.
void init_st_ref_pic_set(StRefPicSet& set, const EncoderConfig& config) {
  const bool has_b_pictures = config.longest_b_run > 0;
  set.num_negative_pics = 1;
  set.num_positive_pics = has_b_pictures;
  // With a run of two B pictures the anchors lie at POC 0 and 3, and the first picture after the
  // anchor has POC 1: -1 leads to 0 and +2 to 3. Without B pictures the second entry lies beyond
  // the counts above and is not written.
  set.delta_poc = {-1, config.longest_b_run};
  set.used_by_curr_pic = {true, has_b_pictures};
}

VideoSignalType configured_video_signal(const EncoderConfig& config) {
  const VideoSignalType& signal = config.video_signal;
  // An explicit signal is taken whole. Otherwise only the colour description is passed on, and the
  // video format and range keep the record's defaults.
  if (config.explicit_video_signal) return signal;
  if (!config.colour_description) return {};
  return {.video_signal_type_present_flag = true,
          .colour_description_present_flag = signal.colour_description_present_flag,
          .colour_primaries = signal.colour_primaries,
          .transfer_characteristics = signal.transfer_characteristics,
          .matrix_coeffs = signal.matrix_coeffs};
}

void init_vui(SequenceParameterSet& sps, const VideoParameterSet& vps,
              const EncoderConfig& config) {
  derive_vui_sample_aspect_ratio(sps, config.display_aspect_ratio, config.even_width(),
                                 config.even_height());
  sps.vui.video_signal = configured_video_signal(config);
  sps.vui.frame_field_info_present_flag = false;
  // Copied rather than derived again, so that the VPS and the VUI cannot state different timings.
  sps.vui.timing = vps.timing;
}

void init_sps(SequenceParameterSet& sps, const VideoParameterSet& vps,
              const EncoderConfig& config) {
  // This field is an input that lives in the record about to be cleared, so it has to be carried
  // across the reset.
  const int log2_max_poc_lsb = sps.log2_max_pic_order_cnt_lsb;
  sps = {};
  sps.profile_tier_level = vps.profile_tier_level;
  init_picture_size(sps, config);
  sps.log2_max_pic_order_cnt_lsb = log2_max_poc_lsb;
  sps.ordering = vps.ordering;
  init_block_sizes(sps, config.sizes);
  sps.scaling_list_enabled_flag = config.scaling_lists;
  sps.amp_enabled_flag = config.amp;
  sps.sample_adaptive_offset_enabled_flag = config.sao;
  init_st_ref_pic_set(sps.st_ref_pic_sets[0], config);
  init_vui(sps, vps, config);
}

void init_pps(PictureParameterSet& pps, const EncoderConfig& config, int slice_count) {
  pps = {};
  pps.entropy_coding_sync_enabled_flag = config.wavefront;
  pps.num_tile_columns = 1;
  // Without wavefront coding each slice gets a tile row of its own: four slices make four rows,
  // and one slice leaves tiles off. With wavefront coding there is a single tile row whatever the
  // slice count.
  pps.num_tile_rows = config.wavefront ? 1 : slice_count;
  pps.tiles_enabled_flag = pps.num_tile_rows > 1;
  pps.loop_filter_across_tiles_enabled_flag = true;
  pps.pps_loop_filter_across_slices_enabled_flag = true;
  // The two flags go together: the writer emits the disabling flag only when the control flag is
  // set, and without it decoders would go on deblocking.
  pps.deblocking_filter_control_present_flag = config.deblocking_disabled;
  pps.pps_deblocking_filter_disabled_flag = config.deblocking_disabled;
}

// The luma samples of the largest slice when `count` slices share the CTU rows as evenly as the
// encoder lays them out.
int64_t largest_slice_samples(const EncoderParams& params, int count) {
  const int rows = params.ctu_rows(), size = params.ctu_size();
  int64_t largest = 0;
  for (int slice = 0, first = 0; slice < count; ++slice) {
    const int end = even_slice_end(slice, rows, count);
    // The last CTU row may be cut off by the picture's edge: 1080 lines in CTUs of 64 make 17
    // rows, the last with only 56 lines.
    const int lines = std::min(end * size, params.coded_height()) - first * size;
    largest = std::max(largest, int64_t{lines} * params.coded_width());
    first = end;
  }
  return largest;
}

// With neither tiles nor wavefront coding, the slices are the encoder's to choose, and an SPS whose
// min_spatial_segmentation_idc is not 0 bounds their size (ITU-T H.265, E.3.1): so take as many
// more as that bound needs, while there are CTU rows and slices to spare.
int imported_slice_count(const EncoderParams& params) {
  if (params.config.wavefront) return 1;
  // Tiles of an imported PPS fix the layout, so the slices follow its tile rows.
  if (params.pps.tiles_enabled_flag) return params.pps.num_tile_rows;
  const int rows = params.ctu_rows();
  // Slices end on CTU row boundaries, so there can be no more of them than rows.
  int count = std::min(derive_default_tile_rows(params.config), rows);
  const SequenceParameterSet& sps = params.sps;
  if (declares_restrictions(sps) && sps.vui.min_spatial_segmentation_idc > 0) {
    const int64_t picture = int64_t{params.coded_width()} * params.coded_height();
    // For 1920x1080 and a value of 4 this allows 1036800 samples, half the picture. With CTUs of
    // 64, two slices do not suffice, since one of them gets 9 of the 17 rows; three do. The 64-bit
    // type keeps the multiplication from overflowing.
    const int64_t allowed = 4 * picture / (sps.vui.min_spatial_segmentation_idc + 4);
    const int most = std::min(kMaxSlices, rows);
    while (count < most && largest_slice_samples(params, count) > allowed) ++count;
  }
  return count;
}

}  // namespace

void init_parameter_sets(EncoderParams& params) {
  init_vps(params.vps, params.config);
  init_sps(params.sps, params.vps, params.config);
  init_pps(params.pps, params.config, params.slice_count);
}

BlockSizes block_sizes_of(const SequenceParameterSet& sps) {
  const int log2_min_cu = sps.log2_min_luma_coding_block_size;
  const int log2_min_tu = sps.log2_min_luma_transform_block_size;
  // A minimum CU of log2 size 3 with a difference of 3 gives log2_ctu 6, a CTU of 64x64.
  return {.log2_ctu = log2_min_cu + sps.log2_diff_max_min_luma_coding_block_size,
          .log2_min_cu = log2_min_cu,
          .log2_min_tu = log2_min_tu,
          .log2_max_tu = log2_min_tu + sps.log2_diff_max_min_luma_transform_block_size};
}

void derive_config_from_parameter_sets(EncoderParams& params) {
  // Profile, tier and level are read from the VPS alone; the copy in the SPS is not consulted.
  const ProfileTierLevel& ptl = params.vps.profile_tier_level;
  const SequenceParameterSet& sps = params.sps;
  EncoderConfig& config = params.config;
  config.profile_idc = ptl.general_profile_idc;
  config.high_tier = ptl.general_tier_flag;
  config.level_idc = ptl.general_level_idc;
  config.sizes = block_sizes_of(sps);
  config.amp = sps.amp_enabled_flag;
  config.scaling_lists = sps.scaling_list_enabled_flag;
  config.deblocking_disabled = params.pps.pps_deblocking_filter_disabled_flag;
  config.wavefront = params.pps.entropy_coding_sync_enabled_flag;
  // An import gets SAO only with wavefront coding; otherwise each slice switches it off.
  config.sao = sps.sample_adaptive_offset_enabled_flag && config.wavefront;
  // Has to stay last: the count depends on config.wavefront and on the default tile rows, which
  // are derived from the updated configuration.
  params.slice_count = imported_slice_count(params);
}

}  // namespace rizid
