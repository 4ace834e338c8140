// The VPS, SPS and PPS (7.3.2), for one layer and one sub-layer. Syntax elements keep the
// standard's names; those it codes with an offset (_minus1 and the like) hold the plain value
// unless the suffix is kept. The initial values stand for elements that a stream does not carry.
#pragma once

#include <array>
#include <cstdint>

namespace rizid {

// Shared by the VPS and the SPS, which each hold their own copy.
struct ProfileTierLevel {
  int general_profile_space = 0;
  bool general_tier_flag = false;
  int general_profile_idc = 0;
  // Indexed by profile number, one flag for each.
  std::array<bool, 32> general_profile_compatibility_flag{};
  bool general_progressive_source_flag = false;
  bool general_interlaced_source_flag = false;
  bool general_non_packed_constraint_flag = false;
  bool general_frame_only_constraint_flag = false;
  int general_level_idc = 0;
};

// The buffering size is a plain count of pictures, one more than its coded element, while the
// latency field keeps its coded offset.
struct SubLayerOrdering {
  bool info_present_flag = false;
  int max_dec_pic_buffering = 0;
  int max_num_reorder_pics = 0;
  // 0 sets no latency limit. Otherwise the limit is the reorder count plus this value less 1: 2
  // reordered pictures and a value of 3 allow 4.
  uint32_t max_latency_increase_plus1 = 0;
};

// A clock tick lasts num_units_in_tick / time_scale seconds, so 1001 and 60000 give about 16.7 ms.
// Both must be above zero once the flag is set.
struct TimingInfo {
  bool present_flag = false;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  bool poc_proportional_to_timing_flag = false;
  uint32_t num_ticks_poc_diff_one_minus1 = 0;
};

// Offsets in chroma samples.
struct Window {
  // In 4:2:0 a chroma sample spans two luma samples each way, so cropping 1088 coded lines to 1080
  // takes a bottom_offset of 4.
  bool flag = false;
  int left_offset = 0;
  int right_offset = 0;
  int top_offset = 0;
  int bottom_offset = 0;
};

// One coded picture buffer.
struct SubLayerHrdParameters {
  // The rate is (value + 1) << (6 + bit_rate_scale) bits per second: 15624 with scale 0 gives
  // 15625 * 64 = 1000000.
  uint32_t bit_rate_value_minus1 = 0;
  uint32_t cpb_size_value_minus1 = 0;
  // The two _du_ values count only when sub_pic_hrd_params_present_flag is set.
  uint32_t cpb_size_du_value_minus1 = 0;
  uint32_t bit_rate_du_value_minus1 = 0;
  bool cbr_flag = false;
};

// Held by both the VPS and the VUI. The scales and field lengths apply to all buffers of `nal` and
// `vcl` alike.
struct HrdParameters {
  bool nal_hrd_parameters_present_flag = false;
  bool vcl_hrd_parameters_present_flag = false;
  bool sub_pic_hrd_params_present_flag = false;
  int tick_divisor_minus2 = 0;
  int du_cpb_removal_delay_increment_length_minus1 = 0;
  bool sub_pic_cpb_params_in_pic_timing_sei_flag = false;
  int dpb_output_delay_du_length_minus1 = 0;
  int bit_rate_scale = 0;
  int cpb_size_scale = 0;
  int cpb_size_du_scale = 0;
  // Lengths in bits less 1, so 23 stands for 24-bit fields. The SEI messages that carry these
  // delays must be written with the same lengths.
  int initial_cpb_removal_delay_length_minus1 = 23;
  int au_cpb_removal_delay_length_minus1 = 23;
  int dpb_output_delay_length_minus1 = 23;
  bool fixed_pic_rate_general_flag = false;
  bool fixed_pic_rate_within_cvs_flag = false;
  int elemental_duration_in_tc_minus1 = 0;
  bool low_delay_hrd_flag = false;
  // Entries 0 to this index are in use in each list that is present, so 0 means one buffer and 31
  // fills the arrays.
  int cpb_cnt_minus1 = 0;
  std::array<SubLayerHrdParameters, 32> nal{};
  std::array<SubLayerHrdParameters, 32> vcl{};
};

struct VideoParameterSet {
  int vps_video_parameter_set_id = 0;
  int vps_reserved_three_2bits = 3;
  int vps_max_layers = 1;
  int vps_max_sub_layers = 1;
  bool vps_temporal_id_nesting_flag = true;
  int vps_reserved_0xffff_16bits = 0xFFFF;
  ProfileTierLevel profile_tier_level;
  SubLayerOrdering ordering;
  int vps_max_layer_id = 0;
  // A plain count; the stream carries it less 1.
  int vps_num_layer_sets = 1;
  TimingInfo timing;
  int vps_num_hrd_parameters = 0;
  int hrd_layer_set_idx = 0;
  // There is room for one set of parameters, with its layer set index above.
  HrdParameters hrd;
  bool vps_extension_flag = false;
};

// A short-term reference picture set (7.3.7).
struct StRefPicSet {
  static constexpr int kMaxPictures = 16;

  // What a predicted set does with a picture of the set it is predicted from.
  enum class Entry : uint8_t { kDropped, kUsed, kKeptUnused };

  // The two counts split the arrays below: pictures at offsets -1, -3 and 2 give counts of 2 and 1
  // and take entries 0, 1 and 2.
  int num_negative_pics = 0;
  int num_positive_pics = 0;
  // The negative pictures, nearest first, then the positive ones, nearest first.
  std::array<int, kMaxPictures> delta_poc{};
  // Parallel to delta_poc. A picture marked false is kept for later pictures but not referenced by
  // the current one.
  std::array<bool, kMaxPictures> used_by_curr_pic{};

  bool inter_ref_pic_set_prediction_flag = false;
  // How many sets back the predicting set lies; 1 is the set just before.
  int delta_idx = 0;
  // Added to each POC offset of the predicting set: with -1, its offset -2 becomes -3. That set's
  // own picture, at offset 0, lands on delta_rps itself, which is why `entries` has one more
  // element.
  int delta_rps = 0;
  int ref_num_delta_pocs = 0;  // of the predicting set
  // One for each picture of the predicting set, then one for that set's own picture.
  std::array<Entry, kMaxPictures + 1> entries{};

  // The number of valid elements in delta_poc, so at most kMaxPictures.
  int num_delta_pocs() const { return num_negative_pics + num_positive_pics; }
};

// The flags nest: the three colour values are carried only with colour_description_present_flag,
// which itself is carried only with the signal type.
struct VideoSignalType {
  bool video_signal_type_present_flag = false;
  int video_format = 5;
  bool video_full_range_flag = false;
  bool colour_description_present_flag = false;
  int colour_primaries = 2;
  int transfer_characteristics = 2;
  int matrix_coeffs = 2;
};

// Carried only when the SPS sets vui_parameters_present_flag. Most groups inside have a flag of
// their own, without which their fields say nothing to a decoder.
struct VuiParameters {
  bool aspect_ratio_info_present_flag = true;
  int aspect_ratio_idc = 1;
  int sar_width = 1;
  int sar_height = 1;
  bool overscan_info_present_flag = false;
  bool overscan_appropriate_flag = false;
  VideoSignalType video_signal;
  bool chroma_loc_info_present_flag = false;
  int chroma_sample_loc_type_top_field = 0;
  int chroma_sample_loc_type_bottom_field = 0;
  bool neutral_chroma_indication_flag = false;
  bool field_seq_flag = false;
  bool frame_field_info_present_flag = true;
  Window default_display_window;
  TimingInfo timing;
  bool vui_hrd_parameters_present_flag = false;
  HrdParameters hrd;
  bool bitstream_restriction_flag = false;
  bool tiles_fixed_structure_flag = false;
  bool motion_vectors_over_pic_boundaries_flag = true;
  bool restricted_ref_pic_lists_flag = false;
  int min_spatial_segmentation_idc = 0;
  int max_bytes_per_pic_denom = 2;
  int max_bits_per_min_cu_denom = 1;
  // 15 allows -2^15 to 2^15 - 1 quarter samples, the whole range of an Mv component and the
  // default of MvBound.
  int log2_max_mv_length_horizontal = 15;
  int log2_max_mv_length_vertical = 15;
};

// The block sizes are logarithms given as a minimum and a difference, so changing a minimum also
// moves the maximum.
struct SequenceParameterSet {
  int sps_video_parameter_set_id = 0;
  int sps_max_sub_layers = 1;
  bool sps_temporal_id_nesting_flag = true;
  ProfileTierLevel profile_tier_level;
  int sps_seq_parameter_set_id = 0;
  int chroma_format_idc = 1;
  bool separate_colour_plane_flag = false;
  int pic_width_in_luma_samples = 0;
  int pic_height_in_luma_samples = 0;
  Window conformance_window;
  int bit_depth_luma = 8;
  int bit_depth_chroma = 8;
  // Slices send only this many low bits of the POC: with 4, POC 18 is sent as 2, and the decoder
  // recovers the rest from an earlier picture.
  int log2_max_pic_order_cnt_lsb = 4;
  SubLayerOrdering ordering;
  int log2_min_luma_coding_block_size = 3;
  // Added to the minimum it gives the CTU size: 3 + 1 means 16 samples, and 64 needs a difference
  // of 3.
  int log2_diff_max_min_luma_coding_block_size = 1;
  int log2_min_luma_transform_block_size = 2;
  // 2 + 3 gives 32 samples, which is kMaxTuSize.
  int log2_diff_max_min_luma_transform_block_size = 3;
  int max_transform_hierarchy_depth_inter = 0;
  int max_transform_hierarchy_depth_intra = 0;
  bool scaling_list_enabled_flag = false;
  bool sps_scaling_list_data_present_flag = false;
  bool amp_enabled_flag = true;
  bool sample_adaptive_offset_enabled_flag = false;
  bool pcm_enabled_flag = false;
  int pcm_sample_bit_depth_luma_minus1 = 0;
  int pcm_sample_bit_depth_chroma_minus1 = 0;
  int log2_min_pcm_luma_coding_block_size_minus3 = 0;
  int log2_diff_max_min_pcm_luma_coding_block_size = 0;
  bool pcm_loop_filter_disabled_flag = false;
  int num_short_term_ref_pic_sets = 1;
  // Only the first num_short_term_ref_pic_sets count. A slice names one by its index, so their
  // order must match what was written.
  std::array<StRefPicSet, 64> st_ref_pic_sets{};
  bool long_term_ref_pics_present_flag = false;
  int num_long_term_ref_pics_sps = 0;
  std::array<int, 32> lt_ref_pic_poc_lsb_sps{};
  std::array<bool, 32> used_by_curr_pic_lt_sps_flag{};
  bool sps_temporal_mvp_enabled_flag = true;
  bool strong_intra_smoothing_enabled_flag = true;
  bool vui_parameters_present_flag = false;
  VuiParameters vui;
  bool sps_extension_present_flag = false;
};

// The most tile rows, and so slices, that a picture may have here.
inline constexpr int kMaxSlices = 8;

// Whether the SPS's VUI declares bitstream restrictions; where it does not, the standard's defaults
// hold, whatever the record's fields say.
inline bool declares_restrictions(const SequenceParameterSet& sps) {
  // Both flags are needed, as a restriction flag within a VUI that is not sent never reaches the
  // decoder.
  return sps.vui_parameters_present_flag && sps.vui.bitstream_restriction_flag;
}

// Refers to its SPS by pps_seq_parameter_set_id, which must match that SPS's own id.
struct PictureParameterSet {
  int pps_pic_parameter_set_id = 0;
  int pps_seq_parameter_set_id = 0;
  bool dependent_slice_segments_enabled_flag = false;
  bool output_flag_present_flag = false;
  int num_extra_slice_header_bits = 0;
  bool sign_data_hiding_enabled_flag = false;
  bool cabac_init_present_flag = false;
  // Per list; a slice with other counts has to override them in its header.
  std::array<int, 2> num_ref_idx_default_active{1, 1};
  // Slices code their QP as a difference from this: QP 30 is sent as 4.
  int init_qp = 26;
  bool constrained_intra_pred_flag = false;
  bool transform_skip_enabled_flag = false;
  bool cu_qp_delta_enabled_flag = true;
  // Each step halves the side of the area that shares one QP difference: in a 64-sample CTU, 0
  // means 64 and 1 means 32.
  int diff_cu_qp_delta_depth = 0;
  int pps_cb_qp_offset = 0;
  int pps_cr_qp_offset = 0;
  bool pps_slice_chroma_qp_offsets_present_flag = false;
  bool weighted_pred_flag = false;
  bool weighted_bipred_flag = false;
  bool transquant_bypass_enabled_flag = false;
  bool tiles_enabled_flag = false;
  // Each CTU row starts its entropy coder from the state saved in the row above, so that rows can
  // be coded in parallel.
  bool entropy_coding_sync_enabled_flag = true;
  int num_tile_columns = 0;
  int num_tile_rows = 0;
  bool uniform_spacing_flag = true;
  // The last column and row are not coded, since the picture size implies them.
  std::array<int, 20> column_widths{};  // in CTBs; only without uniform spacing
  std::array<int, 22> row_heights{};
  bool loop_filter_across_tiles_enabled_flag = false;
  bool pps_loop_filter_across_slices_enabled_flag = false;
  bool deblocking_filter_control_present_flag = false;
  bool deblocking_filter_override_enabled_flag = false;
  bool pps_deblocking_filter_disabled_flag = false;
  // Half the offset that is applied: 3 means 6.
  int pps_beta_offset_div2 = 0;
  int pps_tc_offset_div2 = 0;
  bool pps_scaling_list_data_present_flag = false;
  bool lists_modification_present_flag = false;
  int log2_parallel_merge_level = 2;
  bool slice_segment_header_extension_present_flag = false;
  bool pps_extension_present_flag = false;
};

}  // namespace rizid
