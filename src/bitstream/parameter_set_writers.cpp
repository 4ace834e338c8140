/*
 * Turns parameter set records into NAL units, and reference picture sets into bits for an SPS or a
 * slice header. Each set is written in three steps: begin an RBSP on the stream, emit the elements
 * up to the trailing bits, and wrap the result as a NAL unit of its type. The elements carry no
 * labels, so the order of the calls is the format, and a line moved or left out shifts everything
 * a decoder reads after it. write_flag() returns the flag it wrote, which lets one condition both
 * send a presence flag and guard what depends on it. The records hold plain counts and sizes where
 * the syntax wants them reduced by a constant, so the subtraction happens here, and values below
 * that constant cannot be coded.
 */
#include "bitstream/parameter_set_writers.h"

#include <cstdlib>
#include <span>

#include "bitstream/aspect_ratio.h"

namespace rizid {
namespace {

// ---- Shared by the VPS and the SPS ----

void write_profile_tier_level(BitWriter& writer, const ProfileTierLevel& ptl) {
  write_bits(writer, 2, ptl.general_profile_space);
  write_flag(writer, ptl.general_tier_flag);
  write_bits(writer, 5, ptl.general_profile_idc);
  // The syntax has 32 of these flags in order of profile number, starting with 0, so the array's
  // length and order are part of the format.
  for (const bool flag : ptl.general_profile_compatibility_flag) write_flag(writer, flag);
  write_flag(writer, ptl.general_progressive_source_flag);
  write_flag(writer, ptl.general_interlaced_source_flag);
  write_flag(writer, ptl.general_non_packed_constraint_flag);
  write_flag(writer, ptl.general_frame_only_constraint_flag);
  write_bits(writer, 44, 0);  // general_reserved_zero_44bits
  write_bits(writer, 8, ptl.general_level_idc);
}

// Writes one group of values, which is what the syntax expects for a single sub-layer, or for
// several when info_present_flag is 0.
void write_ordering(BitWriter& writer, const SubLayerOrdering& ordering) {
  write_flag(writer, ordering.info_present_flag);
  // The count includes the current picture and so is at least 1; a buffer of 4 is sent as 3.
  write_ue(writer, ordering.max_dec_pic_buffering - 1);
  write_ue(writer, ordering.max_num_reorder_pics);
  write_ue(writer, ordering.max_latency_increase_plus1);
}

void write_timing_info(BitWriter& writer, const TimingInfo& timing) {
  write_bits(writer, 32, timing.num_units_in_tick);
  write_bits(writer, 32, timing.time_scale);
  if (write_flag(writer, timing.poc_proportional_to_timing_flag)) {
    write_ue(writer, timing.num_ticks_poc_diff_one_minus1);
  }
}

void write_hrd_common_info(BitWriter& writer, const HrdParameters& hrd) {
  write_flag(writer, hrd.nal_hrd_parameters_present_flag);
  write_flag(writer, hrd.vcl_hrd_parameters_present_flag);
  // Without either kind of HRD the rest of the common part is absent from the syntax, the
  // sub-picture flag included. write_hrd_parameters() still goes on with its own elements.
  if (!hrd.nal_hrd_parameters_present_flag && !hrd.vcl_hrd_parameters_present_flag) return;

  if (write_flag(writer, hrd.sub_pic_hrd_params_present_flag)) {
    write_bits(writer, 8, hrd.tick_divisor_minus2);
    write_bits(writer, 5, hrd.du_cpb_removal_delay_increment_length_minus1);
    write_flag(writer, hrd.sub_pic_cpb_params_in_pic_timing_sei_flag);
    write_bits(writer, 5, hrd.dpb_output_delay_du_length_minus1);
  }
  write_bits(writer, 4, hrd.bit_rate_scale);
  write_bits(writer, 4, hrd.cpb_size_scale);
  // Depends on the same flag as the block above, but its place in the syntax is after the two
  // scales, so it cannot be moved up there.
  if (hrd.sub_pic_hrd_params_present_flag) write_bits(writer, 4, hrd.cpb_size_du_scale);
  write_bits(writer, 5, hrd.initial_cpb_removal_delay_length_minus1);
  write_bits(writer, 5, hrd.au_cpb_removal_delay_length_minus1);
  write_bits(writer, 5, hrd.dpb_output_delay_length_minus1);
}

void write_sub_layer_hrd_parameters(BitWriter& writer, std::span<const SubLayerHrdParameters> cpbs,
                                    bool sub_pic_hrd_params_present) {
  // Writes every entry of the span, so the caller must cut the span to the number of CPBs in use.
  for (const SubLayerHrdParameters& cpb : cpbs) {
    write_ue(writer, cpb.bit_rate_value_minus1);
    write_ue(writer, cpb.cpb_size_value_minus1);
    if (sub_pic_hrd_params_present) {
      write_ue(writer, cpb.cpb_size_du_value_minus1);
      write_ue(writer, cpb.bit_rate_du_value_minus1);
    }
    write_flag(writer, cpb.cbr_flag);
  }
}

// Handles a single sub-layer; the elements after the common part are sent once.
void write_hrd_parameters(BitWriter& writer, const HrdParameters& hrd) {
  write_hrd_common_info(writer, hrd);

  bool low_delay = false;
  // The short circuit is part of the syntax: when the general flag is 1, the second flag is
  // inferred to be 1 and must not be sent. Evaluating both sides beforehand would insert a stray
  // bit.
  if (write_flag(writer, hrd.fixed_pic_rate_general_flag) ||
      write_flag(writer, hrd.fixed_pic_rate_within_cvs_flag)) {
    write_ue(writer, hrd.elemental_duration_in_tc_minus1);
  } else {
    low_delay = write_flag(writer, hrd.low_delay_hrd_flag);
  }
  // In low-delay mode the count is not sent and decoders infer a single CPB.
  if (!low_delay) write_ue(writer, hrd.cpb_cnt_minus1);

  // Must match what was just signalled: a cpb_cnt_minus1 of 2 gives three entries, but with low
  // delay just one, whatever the record says.
  const size_t cpb_count = low_delay ? 1 : hrd.cpb_cnt_minus1 + 1;
  // Can be set in the record without having been written, when neither kind of HRD is present;
  // then neither list below is written, so it has no effect.
  const bool sub_pic = hrd.sub_pic_hrd_params_present_flag;
  if (hrd.nal_hrd_parameters_present_flag) {
    write_sub_layer_hrd_parameters(writer, {hrd.nal.data(), cpb_count}, sub_pic);
  }
  if (hrd.vcl_hrd_parameters_present_flag) {
    write_sub_layer_hrd_parameters(writer, {hrd.vcl.data(), cpb_count}, sub_pic);
  }
}

// ---- VPS ----

// The record does not list the layers of further sets; each gets the base layer alone.
void write_layer_sets(BitWriter& writer, const VideoParameterSet& vps) {
  write_bits(writer, 6, vps.vps_max_layer_id);
  write_ue(writer, vps.vps_num_layer_sets - 1);
  // Set 0 always consists of the base layer and is not sent, so the loop starts at 1. With two
  // sets and a vps_max_layer_id of 2, the flags 1, 0, 0 are written once.
  for (int set = 1; set < vps.vps_num_layer_sets; ++set) {
    for (int layer = 0; layer <= vps.vps_max_layer_id; ++layer) write_flag(writer, layer == 0);
  }
}

void write_vps_rbsp(BitWriter& writer, const VideoParameterSet& vps) {
  write_bits(writer, 4, vps.vps_video_parameter_set_id);
  write_bits(writer, 2, vps.vps_reserved_three_2bits);
  write_bits(writer, 6, vps.vps_max_layers - 1);
  write_bits(writer, 3, vps.vps_max_sub_layers - 1);
  write_flag(writer, vps.vps_temporal_id_nesting_flag);
  write_bits(writer, 16, vps.vps_reserved_0xffff_16bits);
  write_profile_tier_level(writer, vps.profile_tier_level);
  write_ordering(writer, vps.ordering);
  write_layer_sets(writer, vps);
  if (write_flag(writer, vps.timing.present_flag)) {
    write_timing_info(writer, vps.timing);
    write_ue(writer, vps.vps_num_hrd_parameters);
    for (int i = 0; i < vps.vps_num_hrd_parameters; ++i) {
      write_ue(writer, vps.hrd_layer_set_idx);
      // The flag says that the common part is included, which write_hrd_parameters() always
      // writes. For the first structure it is inferred to be 1 and not sent.
      if (i > 0) write_flag(writer, true);  // cprms_present_flag
      write_hrd_parameters(writer, vps.hrd);
    }
  }
  write_flag(writer, vps.vps_extension_flag);
  write_rbsp_trailing_bits(writer);
}

// ---- SPS ----

void write_window(BitWriter& writer, const Window& window) {
  if (!write_flag(writer, window.flag)) return;
  write_ue(writer, window.left_offset);
  write_ue(writer, window.right_offset);
  write_ue(writer, window.top_offset);
  write_ue(writer, window.bottom_offset);
}

void write_aspect_ratio_info(BitWriter& writer, const VuiParameters& vui) {
  if (!write_flag(writer, vui.aspect_ratio_info_present_flag)) return;
  write_bits(writer, 8, vui.aspect_ratio_idc);
  // Other values of aspect_ratio_idc name a ratio in the standard's table; only this one is
  // followed by an explicit width and height.
  if (vui.aspect_ratio_idc != kExtendedSar) return;
  write_bits(writer, 16, vui.sar_width);
  write_bits(writer, 16, vui.sar_height);
}

void write_video_signal_type(BitWriter& writer, const VideoSignalType& signal) {
  if (!write_flag(writer, signal.video_signal_type_present_flag)) return;
  write_bits(writer, 3, signal.video_format);
  write_flag(writer, signal.video_full_range_flag);
  // The colour description is nested in the signal type, so it is lost if the outer flag is 0,
  // even when its own flag is set.
  if (!write_flag(writer, signal.colour_description_present_flag)) return;
  write_bits(writer, 8, signal.colour_primaries);
  write_bits(writer, 8, signal.transfer_characteristics);
  write_bits(writer, 8, signal.matrix_coeffs);
}

void write_bitstream_restriction(BitWriter& writer, const VuiParameters& vui) {
  if (!write_flag(writer, vui.bitstream_restriction_flag)) return;
  write_flag(writer, vui.tiles_fixed_structure_flag);
  write_flag(writer, vui.motion_vectors_over_pic_boundaries_flag);
  write_flag(writer, vui.restricted_ref_pic_lists_flag);
  write_ue(writer, vui.min_spatial_segmentation_idc);
  write_ue(writer, vui.max_bytes_per_pic_denom);
  write_ue(writer, vui.max_bits_per_min_cu_denom);
  write_ue(writer, vui.log2_max_mv_length_horizontal);
  write_ue(writer, vui.log2_max_mv_length_vertical);
}

void write_vui_parameters(BitWriter& writer, const VuiParameters& vui) {
  write_aspect_ratio_info(writer, vui);
  if (write_flag(writer, vui.overscan_info_present_flag)) {
    write_flag(writer, vui.overscan_appropriate_flag);
  }
  write_video_signal_type(writer, vui.video_signal);
  if (write_flag(writer, vui.chroma_loc_info_present_flag)) {
    write_ue(writer, vui.chroma_sample_loc_type_top_field);
    write_ue(writer, vui.chroma_sample_loc_type_bottom_field);
  }
  write_flag(writer, vui.neutral_chroma_indication_flag);
  write_flag(writer, vui.field_seq_flag);
  write_flag(writer, vui.frame_field_info_present_flag);
  write_window(writer, vui.default_display_window);
  if (write_flag(writer, vui.timing.present_flag)) {
    write_timing_info(writer, vui.timing);
    // The HRD is nested in the timing: without timing information neither this flag nor the
    // parameters are sent, whatever the record holds.
    if (write_flag(writer, vui.vui_hrd_parameters_present_flag)) {
      write_hrd_parameters(writer, vui.hrd);
    }
  }
  write_bitstream_restriction(writer, vui);
}

void write_picture_format(BitWriter& writer, const SequenceParameterSet& sps) {
  write_ue(writer, sps.chroma_format_idc);
  // Only 4:4:4 video, format 3, can code its colour planes separately; for other formats the flag
  // is not in the syntax.
  if (sps.chroma_format_idc == 3) write_flag(writer, sps.separate_colour_plane_flag);
  write_ue(writer, sps.pic_width_in_luma_samples);
  write_ue(writer, sps.pic_height_in_luma_samples);
  write_window(writer, sps.conformance_window);
  // Depths start at 8 bits: 8 is sent as 0, 10 as 2.
  write_ue(writer, sps.bit_depth_luma - 8);
  write_ue(writer, sps.bit_depth_chroma - 8);
}

void write_block_sizes(BitWriter& writer, const SequenceParameterSet& sps) {
  // The smallest CU the standard knows is 8x8, log2 size 3, and the smallest transform is 4x4,
  // log2 size 2; these are sent as 0. The maximum sizes are already held as differences and go out
  // unchanged.
  write_ue(writer, sps.log2_min_luma_coding_block_size - 3);
  write_ue(writer, sps.log2_diff_max_min_luma_coding_block_size);
  write_ue(writer, sps.log2_min_luma_transform_block_size - 2);
  write_ue(writer, sps.log2_diff_max_min_luma_transform_block_size);
  write_ue(writer, sps.max_transform_hierarchy_depth_inter);
  write_ue(writer, sps.max_transform_hierarchy_depth_intra);
}

void write_pcm(BitWriter& writer, const SequenceParameterSet& sps) {
  if (!write_flag(writer, sps.pcm_enabled_flag)) return;
  write_bits(writer, 4, sps.pcm_sample_bit_depth_luma_minus1);
  write_bits(writer, 4, sps.pcm_sample_bit_depth_chroma_minus1);
  // Unlike the coding block size, this field is held already reduced by 3, so nothing is
  // subtracted.
  write_ue(writer, sps.log2_min_pcm_luma_coding_block_size_minus3);
  write_ue(writer, sps.log2_diff_max_min_pcm_luma_coding_block_size);
  write_flag(writer, sps.pcm_loop_filter_disabled_flag);
}

void write_reference_pictures(BitWriter& writer, const SequenceParameterSet& sps) {
  write_ue(writer, sps.num_short_term_ref_pic_sets);
  for (int i = 0; i < sps.num_short_term_ref_pic_sets; ++i) {
    // The index matters: set 0 has no predecessor to be predicted from, and the sets must go out
    // in order because a predicted one refers to the one before it.
    write_st_ref_pic_set(writer, sps.st_ref_pic_sets[i], i, /*in_slice_header=*/false);
  }
  if (!write_flag(writer, sps.long_term_ref_pics_present_flag)) return;
  write_ue(writer, sps.num_long_term_ref_pics_sps);
  for (int i = 0; i < sps.num_long_term_ref_pics_sps; ++i) {
    // The element has no length of its own. Its width has to be the log2_max_pic_order_cnt_lsb
    // that this same SPS announces, or decoders lose their place.
    write_bits(writer, sps.log2_max_pic_order_cnt_lsb, sps.lt_ref_pic_poc_lsb_sps[i]);
    write_flag(writer, sps.used_by_curr_pic_lt_sps_flag[i]);
  }
}

// In an SPS or a PPS, eight flags that name the extensions follow the one that announces any.
void write_empty_extension(BitWriter& writer, bool extension_present_flag) {
  // All eight flags are 0, so no extension data has to follow.
  if (write_flag(writer, extension_present_flag)) write_bits(writer, 8, 0);
}

void write_sps_rbsp(BitWriter& writer, const SequenceParameterSet& sps) {
  write_bits(writer, 4, sps.sps_video_parameter_set_id);
  write_bits(writer, 3, sps.sps_max_sub_layers - 1);
  write_flag(writer, sps.sps_temporal_id_nesting_flag);
  write_profile_tier_level(writer, sps.profile_tier_level);
  write_ue(writer, sps.sps_seq_parameter_set_id);
  write_picture_format(writer, sps);
  write_ue(writer, sps.log2_max_pic_order_cnt_lsb - 4);
  write_ordering(writer, sps.ordering);
  write_block_sizes(writer, sps);
  if (write_flag(writer, sps.scaling_list_enabled_flag)) {
    write_flag(writer, sps.sps_scaling_list_data_present_flag);
  }
  write_flag(writer, sps.amp_enabled_flag);
  write_flag(writer, sps.sample_adaptive_offset_enabled_flag);
  write_pcm(writer, sps);
  write_reference_pictures(writer, sps);
  write_flag(writer, sps.sps_temporal_mvp_enabled_flag);
  write_flag(writer, sps.strong_intra_smoothing_enabled_flag);
  if (write_flag(writer, sps.vui_parameters_present_flag)) write_vui_parameters(writer, sps.vui);
  write_empty_extension(writer, sps.sps_extension_present_flag);
  write_rbsp_trailing_bits(writer);
}

// ---- PPS ----

void write_tiles(BitWriter& writer, const PictureParameterSet& pps) {
  write_ue(writer, pps.num_tile_columns - 1);
  write_ue(writer, pps.num_tile_rows - 1);
  if (!write_flag(writer, pps.uniform_spacing_flag)) {
    // The last column and the last row are left out, as decoders derive them from the picture
    // size. For 17 CTU rows split into 6, 6 and 5, the values 5 and 5 are written.
    for (int i = 0; i < pps.num_tile_columns - 1; ++i) write_ue(writer, pps.column_widths[i] - 1);
    for (int i = 0; i < pps.num_tile_rows - 1; ++i) write_ue(writer, pps.row_heights[i] - 1);
  }
  write_flag(writer, pps.loop_filter_across_tiles_enabled_flag);
}

void write_deblocking_control(BitWriter& writer, const PictureParameterSet& pps) {
  // Without the control part, decoders deblock with offsets of 0.
  if (!write_flag(writer, pps.deblocking_filter_control_present_flag)) return;
  write_flag(writer, pps.deblocking_filter_override_enabled_flag);
  // The offsets have no meaning once the filter is off, and the syntax omits them.
  if (write_flag(writer, pps.pps_deblocking_filter_disabled_flag)) return;
  write_se(writer, pps.pps_beta_offset_div2);
  write_se(writer, pps.pps_tc_offset_div2);
}

void write_pps_rbsp(BitWriter& writer, const PictureParameterSet& pps) {
  write_ue(writer, pps.pps_pic_parameter_set_id);
  write_ue(writer, pps.pps_seq_parameter_set_id);
  write_flag(writer, pps.dependent_slice_segments_enabled_flag);
  write_flag(writer, pps.output_flag_present_flag);
  write_bits(writer, 3, pps.num_extra_slice_header_bits);
  write_flag(writer, pps.sign_data_hiding_enabled_flag);
  write_flag(writer, pps.cabac_init_present_flag);
  for (const int count : pps.num_ref_idx_default_active) write_ue(writer, count - 1);
  // A signed difference from 26: an init_qp of 30 is sent as 4, one of 22 as -4.
  write_se(writer, pps.init_qp - 26);
  write_flag(writer, pps.constrained_intra_pred_flag);
  write_flag(writer, pps.transform_skip_enabled_flag);
  if (write_flag(writer, pps.cu_qp_delta_enabled_flag)) {
    write_ue(writer, pps.diff_cu_qp_delta_depth);
  }
  write_se(writer, pps.pps_cb_qp_offset);
  write_se(writer, pps.pps_cr_qp_offset);
  write_flag(writer, pps.pps_slice_chroma_qp_offsets_present_flag);
  write_flag(writer, pps.weighted_pred_flag);
  write_flag(writer, pps.weighted_bipred_flag);
  write_flag(writer, pps.transquant_bypass_enabled_flag);
  write_flag(writer, pps.tiles_enabled_flag);
  write_flag(writer, pps.entropy_coding_sync_enabled_flag);
  // The tile layout comes after the wavefront flag, not right behind its own, so the test cannot
  // be merged with the write_flag() call above.
  if (pps.tiles_enabled_flag) write_tiles(writer, pps);
  write_flag(writer, pps.pps_loop_filter_across_slices_enabled_flag);
  write_deblocking_control(writer, pps);
  write_flag(writer, pps.pps_scaling_list_data_present_flag);
  write_flag(writer, pps.lists_modification_present_flag);
  // The smallest level is 2, which stands for 4x4 blocks and is sent as 0.
  write_ue(writer, pps.log2_parallel_merge_level - 2);
  write_flag(writer, pps.slice_segment_header_extension_present_flag);
  write_empty_extension(writer, pps.pps_extension_present_flag);
  write_rbsp_trailing_bits(writer);
}

// ---- Reference picture sets ----

// Each picture as its distance from the one before it, starting at the current picture.
void write_pictures(BitWriter& writer, const StRefPicSet& set, int first, int end) {
  int previous = 0;
  for (int i = first; i < end; ++i) {
    // The distance is sent less 1, so pictures must be distinct and move away from the current
    // one. For -1 and -3 the values are 0 and 1; a repeated picture would give -1, which has no
    // code.
    write_ue(writer, std::abs(set.delta_poc[i] - previous) - 1);
    write_flag(writer, set.used_by_curr_pic[i]);
    previous = set.delta_poc[i];
  }
}

void write_prediction(BitWriter& writer, const StRefPicSet& set) {
  write_flag(writer, set.delta_rps < 0);
  // The sign has gone out as a flag of its own. A delta_rps of 0 cannot be expressed, since the
  // magnitude is sent less 1.
  write_ue(writer, std::abs(set.delta_rps) - 1);
  // One entry more than the reference set has pictures: the last one stands for the picture that
  // the reference set itself belongs to.
  for (int i = 0; i <= set.ref_num_delta_pocs; ++i) {
    const bool used = write_flag(writer, set.entries[i] == StRefPicSet::Entry::kUsed);
    // The second bit is sent only for a picture that is not used: kUsed becomes 1, kKeptUnused 01,
    // and a dropped picture 00.
    if (!used) write_flag(writer, set.entries[i] == StRefPicSet::Entry::kKeptUnused);
  }
}

}  // namespace

void write_st_ref_pic_set(BitWriter& writer, const StRefPicSet& set, int index,
                          bool in_slice_header) {
  // The first set has nothing to be predicted from, so for index 0 the flag is not in the syntax,
  // and the short circuit keeps it out.
  if (index != 0 && write_flag(writer, set.inter_ref_pic_set_prediction_flag)) {
    // Only a slice header may choose which earlier set to predict from; in an SPS it is always the
    // one just before.
    if (in_slice_header) write_ue(writer, set.delta_idx - 1);
    write_prediction(writer, set);
    return;
  }
  write_ue(writer, set.num_negative_pics);
  write_ue(writer, set.num_positive_pics);
  // Both directions share one array, negative distances first. The two calls each start again from
  // the current picture: for -1, -3 and +2 the last is sent as a distance of 2, not of 5 from -3.
  write_pictures(writer, set, 0, set.num_negative_pics);
  write_pictures(writer, set, set.num_negative_pics, set.num_delta_pocs());
}

void write_vps(OutputBitstream& stream, const VideoParameterSet& vps) {
  BitWriter writer = begin_rbsp(stream);
  write_vps_rbsp(writer, vps);
  // The payload, trailing bits included, must be complete by now, because this call gets only the
  // stream and the unit's type.
  write_nal_unit(stream, NalUnitType::kVps);
}

void write_sps(OutputBitstream& stream, const SequenceParameterSet& sps) {
  BitWriter writer = begin_rbsp(stream);
  write_sps_rbsp(writer, sps);
  write_nal_unit(stream, NalUnitType::kSps);
}

void write_pps(OutputBitstream& stream, const PictureParameterSet& pps) {
  BitWriter writer = begin_rbsp(stream);
  write_pps_rbsp(writer, pps);
  write_nal_unit(stream, NalUnitType::kPps);
}

}  // namespace rizid
