// Parameter sets to test with.
#pragma once

#include <initializer_list>
#include <memory>

#include "bitstream/parameter_set_setup.h"
#include "bitstream/reference_picture_set.h"

namespace rizid {

inline EncoderConfig full_hd_config() {
  EncoderConfig config;
  config.level_idc = 120;
  config.high_tier = false;
  config.width = 1920;
  config.height = 1080;
  config.frame_rate = 30;
  config.display_aspect_ratio = 1.78f;
  return config;
}

// The result is a base to build on: tests change single fields after init_parameter_sets has run,
// and what they leave alone keeps the encoder's own values.
inline std::unique_ptr<EncoderParams> params_for(const EncoderConfig& config, int slice_count = 1) {
  auto params = std::make_unique<EncoderParams>();
  params->config = config;
  params->slice_count = slice_count;
  // The slice header tests rely on this width: they expect POC 261 as the eight bits 00000101.
  params->sps.log2_max_pic_order_cnt_lsb = 8;
  init_parameter_sets(*params);
  return params;
}

// The delta POCs come in the order of the record, and are all used.
inline StRefPicSet explicit_set(std::initializer_list<int> delta_pocs) {
  StRefPicSet set;
  for (const int delta_poc : delta_pocs) {
    // The number of pictures so far is the next free slot. Both writes must come before the count
    // goes up, or they would land in different slots.
    set.delta_poc[set.num_delta_pocs()] = delta_poc;
    set.used_by_curr_pic[set.num_delta_pocs()] = true;
    // Just the counts tell the two sides apart, so a negative delta POC listed after a positive
    // one would be taken for the wrong side.
    ++(delta_poc < 0 ? set.num_negative_pics : set.num_positive_pics);
  }
  return set;
}

// Appends a set predicted from the one before it, so the SPS must already hold at least one.
// `entries` needs a value for each picture of that set and one more for delta_rps itself.
inline void add_predicted_set(SequenceParameterSet& sps, int delta_rps,
                              const decltype(StRefPicSet::entries)& entries) {
  const int index = sps.num_short_term_ref_pic_sets++;
  StRefPicSet& set = sps.st_ref_pic_sets[index];
  set.inter_ref_pic_set_prediction_flag = true;
  set.delta_rps = delta_rps;
  set.entries = entries;
  derive_predicted_pictures(set, sps.st_ref_pic_sets[index - 1]);
}

inline HrdParameters full_hrd() {
  // The neighbouring scales and delay lengths all differ, so that a writer or reader that swaps
  // two of them is found out. cpb_cnt_minus1 = 1 means two CPBs, hence two rows each in nal and
  // vcl.
  return {.nal_hrd_parameters_present_flag = true,
          .vcl_hrd_parameters_present_flag = true,
          .sub_pic_hrd_params_present_flag = true,
          .tick_divisor_minus2 = 98,
          .du_cpb_removal_delay_increment_length_minus1 = 7,
          .sub_pic_cpb_params_in_pic_timing_sei_flag = true,
          .dpb_output_delay_du_length_minus1 = 9,
          .bit_rate_scale = 1,
          .cpb_size_scale = 2,
          .cpb_size_du_scale = 3,
          .initial_cpb_removal_delay_length_minus1 = 20,
          .au_cpb_removal_delay_length_minus1 = 21,
          .dpb_output_delay_length_minus1 = 22,
          .fixed_pic_rate_general_flag = true,
          .elemental_duration_in_tc_minus1 = 1,
          .cpb_cnt_minus1 = 1,
          .nal = {{{100, 90, 40, 30, true}, {200, 80, 20, 50, false}}},
          .vcl = {{{10, 9, 4, 3, false}, {20, 8, 2, 5, true}}}};
}

inline void make_foreign(VideoParameterSet& vps) {
  // The SPS below refers to this id, so the two must change together.
  vps.vps_video_parameter_set_id = 3;
  vps.ordering = {true, 6, 2, 9};
  vps.vps_max_layer_id = 2;
  vps.vps_num_layer_sets = 3;
  vps.timing = {true, 1001, 30000, true, 4};
  vps.vps_num_hrd_parameters = 1;
  // Has to stay below vps_num_layer_sets: 3 sets have the indices 0 to 2.
  vps.hrd_layer_set_idx = 2;
  vps.hrd = {.vcl_hrd_parameters_present_flag = true, .low_delay_hrd_flag = true};
  vps.vps_extension_flag = true;
}

inline void make_foreign(VuiParameters& vui) {
  // In H.265 this value announces an explicit sar_width and sar_height, which are not sent with
  // any other.
  vui.aspect_ratio_idc = 255;
  vui.sar_width = 9;
  vui.sar_height = 8;
  vui.overscan_info_present_flag = true;
  vui.video_signal = {true, 2, true, true, 9, 16, 10};
  vui.chroma_loc_info_present_flag = true;
  vui.chroma_sample_loc_type_top_field = 1;
  vui.chroma_sample_loc_type_bottom_field = 5;
  vui.frame_field_info_present_flag = true;
  vui.default_display_window = {true, 5, 6, 7, 8};
  vui.vui_hrd_parameters_present_flag = true;
  vui.hrd = full_hrd();
  vui.bitstream_restriction_flag = true;
  vui.min_spatial_segmentation_idc = 12;
  vui.max_bytes_per_pic_denom = 0;
  vui.log2_max_mv_length_vertical = 11;
}

inline void make_foreign(SequenceParameterSet& sps) {
  using enum StRefPicSet::Entry;
  sps.sps_video_parameter_set_id = 3;
  // The PPS below names the same id in pps_seq_parameter_set_id.
  sps.sps_seq_parameter_set_id = 15;
  sps.conformance_window = {true, 1, 2, 3, 4};
  sps.ordering = {false, 5, 1, 7};
  sps.max_transform_hierarchy_depth_inter = 4;
  sps.max_transform_hierarchy_depth_intra = 1;
  sps.scaling_list_enabled_flag = true;
  sps.amp_enabled_flag = false;
  sps.sample_adaptive_offset_enabled_flag = true;
  // Replaces the first set but leaves the count alone. The two calls that follow append at that
  // count, so it must be 1 here for them to become sets 1 and 2.
  sps.st_ref_pic_sets[0] = explicit_set({-1, -3, 2});
  // From {-1, -3, 2} moved by 2 come 1 used, -1 unused, 4 dropped and, from the last entry, 2
  // used. The set is then {-1, 1, 2}.
  add_predicted_set(sps, 2, {kUsed, kKeptUnused, kDropped, kUsed});
  // Works on the set just derived: -1, 1 and 2 moved by -4 give -5 dropped, -3 and -2 used, and
  // the last entry keeps -4 unused.
  add_predicted_set(sps, -4, {kDropped, kUsed, kUsed, kKeptUnused});
  sps.long_term_ref_pics_present_flag = true;
  sps.strong_intra_smoothing_enabled_flag = false;
  make_foreign(sps.vui);
  sps.sps_extension_present_flag = true;
}

inline void make_foreign(PictureParameterSet& pps) {
  pps.pps_pic_parameter_set_id = 63;
  pps.pps_seq_parameter_set_id = 15;
  pps.dependent_slice_segments_enabled_flag = true;
  pps.output_flag_present_flag = true;
  pps.num_extra_slice_header_bits = 2;
  pps.cabac_init_present_flag = true;
  // A slice whose active counts differ from these has to override them. The slice header tests use
  // both cases.
  pps.num_ref_idx_default_active = {1, 5};
  // Far from the slice QP of 30 in the slice header tests, which makes slice_qp_delta -21 there.
  pps.init_qp = 51;
  pps.diff_cu_qp_delta_depth = 3;
  pps.pps_cb_qp_offset = pps.pps_cr_qp_offset = -12;
  pps.pps_slice_chroma_qp_offsets_present_flag = true;
  pps.entropy_coding_sync_enabled_flag = false;
  pps.tiles_enabled_flag = true;
  pps.num_tile_rows = 3;
  pps.uniform_spacing_flag = false;
  // Gives the first two of three tile rows. The last takes what is left of the picture's 17 CTU
  // rows, which is 6.
  pps.row_heights = {1, 10};
  pps.deblocking_filter_control_present_flag = true;
  pps.deblocking_filter_override_enabled_flag = true;
  pps.pps_beta_offset_div2 = 6;
  pps.pps_tc_offset_div2 = -1;
  pps.lists_modification_present_flag = true;
  pps.log2_parallel_merge_level = 6;
  pps.slice_segment_header_extension_present_flag = true;
  pps.pps_extension_present_flag = true;
}

// Acceptable sets with all the optional syntax that the encoder's own never have.
inline std::unique_ptr<EncoderParams> foreign_params() {
  // The order matters: init_parameter_sets has to run before the foreign values go in, not over
  // them.
  auto params = params_for(full_hd_config());
  make_foreign(params->vps);
  make_foreign(params->sps);
  make_foreign(params->pps);
  // Pairs of first CTU row and end row, matching the tile rows of 1, 10 and 6. Each slice is thus
  // exactly one tile and needs no entry points.
  params->slices = {{{0, 1}, {1, 11}, {11, 17}}};
  return params;
}

}  // namespace rizid
