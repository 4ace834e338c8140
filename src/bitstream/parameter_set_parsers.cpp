/*
 * Finds a usable VPS, SPS or PPS in a byte stream. Each public parser passes a body parser to
 * adopt_set, which takes the NAL units off one by one, parses each into a fresh candidate and
 * copies the best one out. The body parsers read fields in stream order through one SyntaxReader;
 * a failed check is recorded there as a reason and looked at when the unit is done, so most
 * parsers return no error. An SPS is checked against a VPS and a PPS against an SPS, so the sets
 * have to be parsed in that order.
 */
#include "bitstream/parameter_set_parsers.h"

#include <algorithm>
#include <optional>

#include "bitstream/aspect_ratio.h"
#include "bitstream/byte_stream.h"
#include "bitstream/level.h"
#include "bitstream/nal_unit.h"
#include "bitstream/parameter_set_setup.h"
#include "bitstream/reference_picture_set.h"
#include "bitstream/syntax_reader.h"

namespace rizid {
namespace {

constexpr int kMaxSpsId = 15;
constexpr int kMaxPpsId = 63;
constexpr int kMaxLayerId = 62;
constexpr int kMaxDpbSize = 16;
constexpr int kMaxLog2CtbSize = 6;
constexpr int kMaxLog2TbSize = 5;

// The standard allows some ue(v) elements up to 2^32 - 2, and 1024 layer sets. Not every decoder
// does, and an import promises a stream that plays.
constexpr int kMaxPlayableValue = (1 << 21) - 2;
constexpr int kMaxPlayableLayerSets = 1023;

// Among several acceptable sets, one with a drawback is the last resort.
enum class Fit { kClean, kWithDrawback };

// ---- Shared by the VPS and the SPS ----

// The 44 bits after the source flags are reserved for Main. A stream that also claims the format
// range extensions profiles names its constraints there (A.3.5), and those that an 8-bit 4:2:0
// stream with inter pictures keeps are harmless.
void parse_constraint_flags(SyntaxReader& in, const ProfileTierLevel& ptl) {
  // With compatibility flag 4 the first five of the twelve bits and the ninth may be set. Without
  // it the mask is 0 and all twelve must be zero.
  const int harmless = ptl.general_profile_compatibility_flag[4] ? 0b1111'1000'1000 : 0;
  in.require((in.bits(12) & ~harmless) == 0);
  // These 32 bits complete the 44.
  in.require(in.u32() == 0);
}

void parse_profile_tier_level(SyntaxReader& in, ProfileTierLevel& ptl) {
  ptl.general_profile_space = in.bits(2);
  in.require(ptl.general_profile_space == 0, kReasonProfileSpace);
  ptl.general_tier_flag = in.flag();
  ptl.general_profile_idc = in.bits(5);
  in.require(ptl.general_profile_idc == 1, kReasonProfile);
  // Must be filled before parse_constraint_flags, which looks at entry 4.
  for (bool& flag : ptl.general_profile_compatibility_flag) flag = in.flag();
  ptl.general_progressive_source_flag = in.flag();
  ptl.general_interlaced_source_flag = in.flag();
  ptl.general_non_packed_constraint_flag = in.flag();
  ptl.general_frame_only_constraint_flag = in.flag();
  parse_constraint_flags(in, ptl);
  ptl.general_level_idc = in.bits(8);
  in.require(is_known_level(ptl.general_level_idc), kReasonLevelUnknown);
}

void parse_ordering(SyntaxReader& in, SubLayerOrdering& ordering) {
  ordering.info_present_flag = in.flag();
  // Kept as a count from 1 to 16, not as the coded value less one. The reorder count must stay
  // below it: with 5 buffers at most 4 pictures may be reordered.
  ordering.max_dec_pic_buffering = in.ue(kMaxDpbSize - 1) + 1;
  ordering.max_num_reorder_pics = in.ue(ordering.max_dec_pic_buffering - 1);
  ordering.max_latency_increase_plus1 = in.ue(kMaxPlayableValue);
}

void parse_timing_info(SyntaxReader& in, TimingInfo& timing, ReasonCode no_frame_rate) {
  timing.present_flag = in.flag();
  if (!timing.present_flag) return;
  timing.num_units_in_tick = in.u32();
  timing.time_scale = in.u32();
  // Both terms are needed for a rate, and a zero in either leaves none. The caller names the
  // reason, as the VPS and the VUI report this differently.
  in.require(timing.num_units_in_tick != 0 && timing.time_scale != 0, no_frame_rate);
  timing.poc_proportional_to_timing_flag = in.flag();
  if (timing.poc_proportional_to_timing_flag)
    timing.num_ticks_poc_diff_one_minus1 = in.ue(kMaxPlayableValue);
}

void parse_hrd_common_info(SyntaxReader& in, HrdParameters& hrd) {
  hrd.nal_hrd_parameters_present_flag = in.flag();
  hrd.vcl_hrd_parameters_present_flag = in.flag();
  // Without either kind of HRD the stream carries none of the fields below, and they keep their
  // defaults.
  if (!hrd.nal_hrd_parameters_present_flag && !hrd.vcl_hrd_parameters_present_flag) return;

  hrd.sub_pic_hrd_params_present_flag = in.flag();
  if (hrd.sub_pic_hrd_params_present_flag) {
    hrd.tick_divisor_minus2 = in.bits(8);
    hrd.du_cpb_removal_delay_increment_length_minus1 = in.bits(5);
    hrd.sub_pic_cpb_params_in_pic_timing_sei_flag = in.flag();
    hrd.dpb_output_delay_du_length_minus1 = in.bits(5);
  }
  hrd.bit_rate_scale = in.bits(4);
  hrd.cpb_size_scale = in.bits(4);
  // Tested a second time because this scale sits between cpb_size_scale and the length fields in
  // the stream.
  if (hrd.sub_pic_hrd_params_present_flag) hrd.cpb_size_du_scale = in.bits(4);
  hrd.initial_cpb_removal_delay_length_minus1 = in.bits(5);
  hrd.au_cpb_removal_delay_length_minus1 = in.bits(5);
  hrd.dpb_output_delay_length_minus1 = in.bits(5);
}

void parse_sub_layer_hrd_parameters(SyntaxReader& in, std::span<SubLayerHrdParameters> cpbs,
                                    const HrdParameters& hrd) {
  // parse_hrd_parameters accepts a cpb_cnt_minus1 of 0 or 1, so one or two entries are read. The
  // NAL and the VCL list share that count.
  for (SubLayerHrdParameters& cpb : cpbs.first(hrd.cpb_cnt_minus1 + 1)) {
    cpb.bit_rate_value_minus1 = in.ue(kMaxPlayableValue);
    cpb.cpb_size_value_minus1 = in.ue(kMaxPlayableValue);
    if (hrd.sub_pic_hrd_params_present_flag) {
      cpb.cpb_size_du_value_minus1 = in.ue(kMaxPlayableValue);
      cpb.bit_rate_du_value_minus1 = in.ue(kMaxPlayableValue);
    }
    cpb.cbr_flag = in.flag();
  }
}

void parse_hrd_parameters(SyntaxReader& in, HrdParameters& hrd, ReasonCode too_many_cpbs) {
  parse_hrd_common_info(in, hrd);
  hrd.fixed_pic_rate_general_flag = in.flag();
  // A rate fixed in general is also fixed within the sequence, so the second flag is in the stream
  // only when the first is 0. The short circuit keeps the reader from taking a bit that belongs to
  // the next field.
  hrd.fixed_pic_rate_within_cvs_flag = hrd.fixed_pic_rate_general_flag || in.flag();
  if (hrd.fixed_pic_rate_within_cvs_flag) {
    hrd.elemental_duration_in_tc_minus1 = in.ue(2047);
  } else {
    hrd.low_delay_hrd_flag = in.flag();
  }
  // A low-delay HRD codes no count here, and cpb_cnt_minus1 keeps its default. The low-delay flag
  // itself is read only when the rate is not fixed.
  if (!hrd.low_delay_hrd_flag) hrd.cpb_cnt_minus1 = in.ue(1, too_many_cpbs);
  if (hrd.nal_hrd_parameters_present_flag) parse_sub_layer_hrd_parameters(in, hrd.nal, hrd);
  if (hrd.vcl_hrd_parameters_present_flag) parse_sub_layer_hrd_parameters(in, hrd.vcl, hrd);
}

// ---- VPS ----

void parse_layer_sets(SyntaxReader& in, VideoParameterSet& vps) {
  vps.vps_max_layer_id = in.bits(6);
  in.require(vps.vps_max_layer_id <= kMaxLayerId);
  vps.vps_num_layer_sets = in.ue(kMaxPlayableLayerSets - 1) + 1;
  // The first layer set has no flags in the stream. Three sets with a vps_max_layer_id of 1 have 2
  // * 2 = 4 flags, which are read just to get past them.
  const int layer_id_included_flags = (vps.vps_num_layer_sets - 1) * (vps.vps_max_layer_id + 1);
  for (int i = 0; i < layer_id_included_flags; ++i) in.flag();
}

Fit parse_vps_rbsp(SyntaxReader& in, VideoParameterSet& vps) {
  vps.vps_video_parameter_set_id = in.bits(4);
  vps.vps_reserved_three_2bits = in.bits(2);
  vps.vps_max_layers = in.bits(6) + 1;
  vps.vps_max_sub_layers = in.bits(3) + 1;
  vps.vps_temporal_id_nesting_flag = in.flag();
  vps.vps_reserved_0xffff_16bits = in.bits(16);
  // Just one temporal sub-layer is supported, which is why parse_ordering and parse_hrd_parameters
  // read a single set of values and do not loop over sub-layers.
  in.require(vps.vps_max_sub_layers == 1 && vps.vps_temporal_id_nesting_flag, kReasonVpsSubLayers);
  in.require(vps.vps_reserved_three_2bits == 3 && vps.vps_reserved_0xffff_16bits == 0xFFFF);
  in.require(vps.vps_max_layers <= kMaxLayerId + 1);
  parse_profile_tier_level(in, vps.profile_tier_level);
  parse_ordering(in, vps.ordering);
  parse_layer_sets(in, vps);

  parse_timing_info(in, vps.timing, kReasonVpsFrameRate);
  // The HRD count follows the timing fields only when those are present. Otherwise it keeps its
  // default.
  if (vps.timing.present_flag) vps.vps_num_hrd_parameters = in.ue(1, kReasonVpsHrdCount);
  if (vps.vps_num_hrd_parameters != 0) {
    vps.hrd_layer_set_idx = in.ue(vps.vps_num_layer_sets - 1);
    parse_hrd_parameters(in, vps.hrd, kReasonVpsCpbCount);
  }

  // With further layers the extension describes them (F.7.3.2.1); without, it means nothing.
  vps.vps_extension_flag = in.flag();
  if (vps.vps_extension_flag) {
    in.require(vps.vps_max_layers == 1);
    in.skip_extension_data();
  }
  // A VPS has no drawbacks: it is either refused or clean.
  return Fit::kClean;
}

// ---- Reference picture sets ----

// Pictures `first` to `end` of an explicit set, which lie to the side of `sign`.
void parse_pictures(SyntaxReader& in, StRefPicSet& set, int first, int end, int sign) {
  // Each step is coded as the distance from the previous picture, less one, so the distances add
  // up. Coded values 0 and 1 with a sign of -1 give -1 and then -3.
  int delta_poc = 0;
  for (int i = first; i < end; ++i) {
    delta_poc += sign * (in.ue(kMaxDeltaPocStep - 1) + 1);
    set.delta_poc[i] = delta_poc;
    set.used_by_curr_pic[i] = in.flag();
  }
}

void parse_explicit_set(SyntaxReader& in, StRefPicSet& set, int max_pictures) {
  set.num_negative_pics = in.ue(max_pictures);
  // The positive pictures get the room that the negative ones leave: of 4 pictures with 3
  // negative, at most 1 can be positive.
  set.num_positive_pics = in.ue(max_pictures - set.num_negative_pics);
  parse_pictures(in, set, 0, set.num_negative_pics, -1);
  // Both sides share the arrays, negative pictures first. The sum starts again from 0 for this
  // side.
  parse_pictures(in, set, set.num_negative_pics, set.num_delta_pocs(), 1);
}

void parse_predicted_set(SyntaxReader& in, StRefPicSet& set, const StRefPicSet& reference) {
  using Entry = StRefPicSet::Entry;
  // Within an SPS the reference is the set just before, so the index is not in the stream.
  set.delta_idx = 1;
  const int sign = in.flag() ? -1 : 1;
  set.delta_rps = sign * (in.ue(kMaxDeltaPocStep - 1) + 1);
  // Runs one past the pictures of the reference. The extra entry stands for the picture that the
  // reference set belonged to, at a distance of delta_rps.
  for (int i = 0; i <= reference.num_delta_pocs(); ++i) {
    // The second flag is read only when the first is 0: 1 means used, 01 kept but unused, 00
    // dropped.
    set.entries[i] = in.flag() ? Entry::kUsed : in.flag() ? Entry::kKeptUnused : Entry::kDropped;
    // Decoders disagree on whether a picture that lands on the current one counts.
    in.require(set.entries[i] == Entry::kDropped || predicted_delta_poc(set, reference, i) != 0);
  }
  // Needs every entry and delta_rps, and fills in the picture counts and distances that
  // parse_st_ref_pic_set checks afterwards.
  derive_predicted_pictures(set, reference);
}

void parse_st_ref_pic_set(SyntaxReader& in, SequenceParameterSet& sps, int index) {
  const int max_pictures = sps.ordering.max_dec_pic_buffering - 1;
  StRefPicSet& set = sps.st_ref_pic_sets[index];
  // The first set has none before it to predict from, so its flag is not in the stream and no bit
  // is read.
  set.inter_ref_pic_set_prediction_flag = index != 0 && in.flag();
  if (set.inter_ref_pic_set_prediction_flag) {
    parse_predicted_set(in, set, sps.st_ref_pic_sets[index - 1]);
  } else {
    parse_explicit_set(in, set, max_pictures);
  }
  // Explicit sets are held to this limit while they are read. A predicted set can have one picture
  // more than its reference, so its size is known only now.
  in.require(set.num_delta_pocs() <= max_pictures);
  for (const int delta_poc : set.delta_poc) {
    in.require(delta_poc >= kMinDeltaPoc && delta_poc <= kMaxDeltaPoc);
  }
}

void parse_short_term_sets(SyntaxReader& in, SequenceParameterSet& sps) {
  sps.num_short_term_ref_pic_sets = in.ue(static_cast<int>(sps.st_ref_pic_sets.size()));
  // A refused set may be too large to predict from.
  for (int i = 0; i < sps.num_short_term_ref_pic_sets && !in.refused(); ++i) {
    parse_st_ref_pic_set(in, sps, i);
  }
}

// ---- VUI ----

void parse_window(SyntaxReader& in, Window& window) {
  window.flag = in.flag();
  if (!window.flag) return;
  window.left_offset = in.ue(kMaxLevelPictureSide);
  window.right_offset = in.ue(kMaxLevelPictureSide);
  window.top_offset = in.ue(kMaxLevelPictureSide);
  window.bottom_offset = in.ue(kMaxLevelPictureSide);
}

void parse_aspect_ratio_info(SyntaxReader& in, VuiParameters& vui) {
  vui.aspect_ratio_info_present_flag = in.flag();
  // The idc is in the stream only after the flag. An explicit width and height follow for
  // kExtendedSar alone.
  vui.aspect_ratio_idc = vui.aspect_ratio_info_present_flag ? in.bits(8) : 0;
  if (vui.aspect_ratio_idc != kExtendedSar) return;
  vui.sar_width = in.bits(16);
  vui.sar_height = in.bits(16);
}

void parse_video_signal_type(SyntaxReader& in, VideoSignalType& signal) {
  signal.video_signal_type_present_flag = in.flag();
  if (!signal.video_signal_type_present_flag) return;
  signal.video_format = in.bits(3);
  signal.video_full_range_flag = in.flag();
  signal.colour_description_present_flag = in.flag();
  if (!signal.colour_description_present_flag) return;
  signal.colour_primaries = in.bits(8);
  signal.transfer_characteristics = in.bits(8);
  signal.matrix_coeffs = in.bits(8);
}

void parse_bitstream_restriction(SyntaxReader& in, VuiParameters& vui) {
  vui.bitstream_restriction_flag = in.flag();
  if (!vui.bitstream_restriction_flag) return;
  vui.tiles_fixed_structure_flag = in.flag();
  // Three fields here must have one particular value: tiles may not be promised to stay fixed, and
  // motion vectors must be free to cross the picture's edge, as the next check demands.
  in.require(!vui.tiles_fixed_structure_flag, kReasonVuiFixedTiles);
  vui.motion_vectors_over_pic_boundaries_flag = in.flag();
  in.require(vui.motion_vectors_over_pic_boundaries_flag, kReasonVuiMotionOverBoundaries);
  vui.restricted_ref_pic_lists_flag = in.flag();
  vui.min_spatial_segmentation_idc = in.ue(4095);
  // This limit and the next leave room for the small denominators only; a larger one is refused
  // with a reason of its own.
  vui.max_bytes_per_pic_denom = in.ue(2, kReasonVuiBytesPerPicture);
  vui.max_bits_per_min_cu_denom = in.ue(1, kReasonVuiBitsPerCu);
  vui.log2_max_mv_length_horizontal = in.ue(15);
  vui.log2_max_mv_length_vertical = in.ue(15);
}

void parse_vui_parameters(SyntaxReader& in, VuiParameters& vui) {
  parse_aspect_ratio_info(in, vui);
  vui.overscan_info_present_flag = in.flag();
  if (vui.overscan_info_present_flag) vui.overscan_appropriate_flag = in.flag();
  parse_video_signal_type(in, vui.video_signal);
  vui.chroma_loc_info_present_flag = in.flag();
  if (vui.chroma_loc_info_present_flag) {
    vui.chroma_sample_loc_type_top_field = in.ue(5);
    vui.chroma_sample_loc_type_bottom_field = in.ue(5);
  }
  vui.neutral_chroma_indication_flag = in.flag();
  vui.field_seq_flag = in.flag();
  vui.frame_field_info_present_flag = in.flag();
  parse_window(in, vui.default_display_window);
  parse_timing_info(in, vui.timing, kReasonVuiFrameRate);
  // The HRD flag exists only behind timing info, so without that no bit may be read here.
  vui.vui_hrd_parameters_present_flag = vui.timing.present_flag && in.flag();
  if (vui.vui_hrd_parameters_present_flag) parse_hrd_parameters(in, vui.hrd, kReasonSpsInvalid);
  parse_bitstream_restriction(in, vui);
}

// ---- SPS ----

bool same_profile_tier_level(const ProfileTierLevel& a, const ProfileTierLevel& b) {
  // The compatibility flags and general_non_packed_constraint_flag are left out, so sets that
  // differ just there still match. The profile space needs no comparison, as
  // parse_profile_tier_level accepts only 0.
  return a.general_tier_flag == b.general_tier_flag &&
         a.general_profile_idc == b.general_profile_idc &&
         a.general_progressive_source_flag == b.general_progressive_source_flag &&
         a.general_interlaced_source_flag == b.general_interlaced_source_flag &&
         a.general_frame_only_constraint_flag == b.general_frame_only_constraint_flag &&
         a.general_level_idc == b.general_level_idc;
}

void parse_picture_format(SyntaxReader& in, SequenceParameterSet& sps) {
  sps.chroma_format_idc = in.ue(1, kReasonSpsChromaFormat);
  // The read above lets 0 through as well as 1. This check refuses it for the same reason, which
  // leaves 4:2:0.
  in.require(sps.chroma_format_idc == 1, kReasonSpsChromaFormat);
  sps.pic_width_in_luma_samples = in.ue(kMaxLevelPictureSide);
  sps.pic_height_in_luma_samples = in.ue(kMaxLevelPictureSide);
  parse_window(in, sps.conformance_window);
  // With a limit of 0 the only depth accepted is 8 bits, for luma and chroma alike.
  sps.bit_depth_luma = in.ue(0, kReasonSpsBitDepth) + 8;
  sps.bit_depth_chroma = in.ue(0, kReasonSpsBitDepth) + 8;
}

// Names the first of the values in which the SPS asks for more than the VPS announced, or
// kReasonNone. The caller decides whether that refuses the set.
ReasonCode compare_ordering(const SubLayerOrdering& sps, const SubLayerOrdering& vps) {
  if (sps.max_dec_pic_buffering > vps.max_dec_pic_buffering) return kReasonSpsDpbSize;
  if (sps.max_num_reorder_pics > vps.max_num_reorder_pics) return kReasonSpsReorderCount;
  // 0 means no limit, and wraps to the largest value.
  if (sps.max_latency_increase_plus1 - 1 > vps.max_latency_increase_plus1 - 1) {
    return kReasonSpsLatency;
  }
  return kReasonNone;
}

void parse_block_sizes(SyntaxReader& in, SequenceParameterSet& sps) {
  // The smallest coding block is 8 to 64 wide, and the difference may not lift the CTB above 64: a
  // minimum of 16 (4) leaves a difference of at most 2.
  sps.log2_min_luma_coding_block_size = in.ue(kMaxLog2CtbSize - 3) + 3;
  sps.log2_diff_max_min_luma_coding_block_size =
      in.ue(kMaxLog2CtbSize - sps.log2_min_luma_coding_block_size);
  // A CTB of 8 is refused.
  in.require(block_sizes_of(sps).log2_ctu > 3, kReasonSpsCtbSize);
  sps.log2_min_luma_transform_block_size = in.ue(kMaxLog2TbSize - 2) + 2;
  sps.log2_diff_max_min_luma_transform_block_size =
      in.ue(kMaxLog2TbSize - sps.log2_min_luma_transform_block_size);

  const BlockSizes sizes = block_sizes_of(sps);
  // The largest transform may be at most two splits below the CTB: a CTB of 64 (6) needs
  // transforms of 16 (4) or more.
  in.require(sizes.log2_ctu - sizes.log2_max_tu < 3, kReasonSpsTransformSize);
  // The smallest transform must be smaller than the smallest coding block, and the largest must
  // fit into a CTB.
  in.require(sizes.log2_min_tu < sizes.log2_min_cu && sizes.log2_max_tu <= sizes.log2_ctu);
  // Intra analysis needs a CU that one transform block covers.
  in.require(sizes.log2_min_cu <= sizes.log2_max_tu, kReasonSpsTransformSize);

  // With a CTB of 64 and a smallest transform of 4 the depth can reach 6 - 2 = 4.
  const int max_depth = sizes.log2_ctu - sizes.log2_min_tu;
  sps.max_transform_hierarchy_depth_inter = in.ue(max_depth, kReasonSpsInterTransformDepth);
  sps.max_transform_hierarchy_depth_intra = in.ue(max_depth, kReasonSpsIntraTransformDepth);
}

// The picture is made of whole coding blocks, and its windows leave something to show.
void check_picture_size(SyntaxReader& in, const SequenceParameterSet& sps) {
  const int min_cb_size = 1 << sps.log2_min_luma_coding_block_size;
  int width = sps.pic_width_in_luma_samples;
  int height = sps.pic_height_in_luma_samples;
  in.require(width % min_cb_size == 0 && height % min_cb_size == 0);
  for (const Window& window : {sps.conformance_window, sps.vui.default_display_window}) {
    // Offsets count chroma samples, and in 4:2:0 each spans two luma samples. A height of 1088
    // with a bottom offset of 4 leaves 1080. The display window is taken off what the conformance
    // window leaves.
    width -= 2 * (window.left_offset + window.right_offset);
    height -= 2 * (window.top_offset + window.bottom_offset);
  }
  in.require(width > 0 && height > 0);
}

// Ends an SPS or a PPS. Four of the eight flags that follow the first switch on extensions with
// syntax and tools of their own; the other four announce data that decoders ignore.
bool parse_extension(SyntaxReader& in) {
  if (!in.flag()) return false;
  // Any of these four refuses the set. The next four are tolerated, and their data is skipped.
  in.require(in.bits(4) == 0);
  if (in.bits(4) != 0) in.skip_extension_data();
  return true;
}

Fit parse_sps_rbsp(SyntaxReader& in, SequenceParameterSet& sps, const VideoParameterSet& vps) {
  sps.sps_video_parameter_set_id = in.bits(4);
  sps.sps_max_sub_layers = in.bits(3) + 1;
  sps.sps_temporal_id_nesting_flag = in.flag();
  in.require(sps.sps_max_sub_layers == 1 && sps.sps_temporal_id_nesting_flag, kReasonSpsSubLayers);
  parse_profile_tier_level(in, sps.profile_tier_level);
  // Each set can be acceptable alone and still fail here, so the VPS passed in has to be the one
  // the SPS will be used with.
  in.require(same_profile_tier_level(sps.profile_tier_level, vps.profile_tier_level),
             kReasonSpsProfileMismatch);
  sps.sps_seq_parameter_set_id = in.ue(kMaxSpsId);
  parse_picture_format(in, sps);
  sps.log2_max_pic_order_cnt_lsb = in.ue(12, kReasonSpsPocLength) + 4;
  parse_ordering(in, sps.ordering);
  parse_block_sizes(in, sps);

  sps.scaling_list_enabled_flag = in.flag();
  // Enabled lists are accepted as long as the SPS carries no list data of its own.
  if (sps.scaling_list_enabled_flag) in.require(!in.flag(), kReasonSpsScalingListData);
  sps.amp_enabled_flag = in.flag();
  sps.sample_adaptive_offset_enabled_flag = in.flag();
  in.require(!in.flag(), kReasonSpsPcm);

  // Outgrowing the VPS is forgiven an SPS that holds no reference picture sets.
  parse_short_term_sets(in, sps);
  const ReasonCode excess = compare_ordering(sps.ordering, vps.ordering);
  // Waits until the number of sets is known. An excess passes only with zero short-term sets, and
  // then makes the SPS a last resort through the returned Fit.
  in.require(excess == kReasonNone || sps.num_short_term_ref_pic_sets == 0, excess);
  sps.long_term_ref_pics_present_flag = in.flag();
  if (sps.long_term_ref_pics_present_flag) {
    // The feature may be switched on, but the SPS may list no long-term pictures.
    sps.num_long_term_ref_pics_sps = in.ue(0, kReasonSpsLongTermPictures);
  }

  sps.sps_temporal_mvp_enabled_flag = in.flag();
  sps.strong_intra_smoothing_enabled_flag = in.flag();
  sps.vui_parameters_present_flag = in.flag();
  if (sps.vui_parameters_present_flag) parse_vui_parameters(in, sps.vui);
  sps.sps_extension_present_flag = parse_extension(in);
  // Has to follow the VUI, whose default display window it takes into account.
  check_picture_size(in, sps);
  return excess == kReasonNone ? Fit::kClean : Fit::kWithDrawback;
}

// ---- PPS ----

void parse_default_reference_counts(SyntaxReader& in, PictureParameterSet& pps,
                                    const SequenceParameterSet& sps) {
  for (int& count : pps.num_ref_idx_default_active) {
    count = in.ue(sps.ordering.max_dec_pic_buffering - 1, kReasonPpsReferenceCount) + 1;
    // The buffer size alone would let a count of 16 through.
    in.require(count <= 15);
  }
}

void parse_quantisation(SyntaxReader& in, PictureParameterSet& pps, const BlockSizes& sizes) {
  pps.cu_qp_delta_enabled_flag = in.flag();
  // Depth is bounded by the coding tree of the SPS. Without QP deltas it is not in the stream.
  if (pps.cu_qp_delta_enabled_flag) pps.diff_cu_qp_delta_depth = in.ue(sizes.max_cu_depth());
  pps.pps_cb_qp_offset = in.se(-12, 12);
  pps.pps_cr_qp_offset = in.se(-12, 12);
  pps.pps_slice_chroma_qp_offsets_present_flag = in.flag();
}

// Returns the lowest. The last row takes what the others leave, which may be less than nothing.
int parse_row_heights(SyntaxReader& in, PictureParameterSet& pps, int height_in_ctbs) {
  const auto heights = std::span(pps.row_heights).first(pps.num_tile_rows);
  // Starts from the full height and gives up each row that is read. With 17 CTBs and three rows, 5
  // and 6 leave 6 for the last; 10 and 9 leave -2, which parse_tiles then refuses as too low.
  heights.back() = height_in_ctbs;
  for (int& height : heights.first(heights.size() - 1)) {
    height = in.ue(height_in_ctbs - 1) + 1;
    heights.back() -= height;
  }
  return *std::min_element(heights.begin(), heights.end());
}

void parse_tiles(SyntaxReader& in, PictureParameterSet& pps, const SequenceParameterSet& sps) {
  const int ctb_size = block_sizes_of(sps).ctu_size();
  const int width_in_ctbs = divide_rounding_up(sps.pic_width_in_luma_samples, ctb_size);
  const int height_in_ctbs = divide_rounding_up(sps.pic_height_in_luma_samples, ctb_size);

  // Relies on parse_pps_rbsp having read the wavefront flag already.
  in.require(!pps.entropy_coding_sync_enabled_flag, kReasonPpsTilesWithWavefront);
  pps.num_tile_columns = in.ue(0, kReasonPpsTileColumns) + 1;
  pps.num_tile_rows = in.ue(kMaxSlices - 1, kReasonPpsTileRows) + 1;
  pps.uniform_spacing_flag = in.flag();
  // Uniform rows differ by at most one CTB, and rounding down gives the lowest: 17 CTBs in 4 rows
  // make 4, 4, 4 and 5.
  int lowest_row = height_in_ctbs / pps.num_tile_rows;
  if (!pps.uniform_spacing_flag) {
    // The single column takes the whole width, so no column width is in the stream.
    pps.column_widths[0] = width_in_ctbs;
    lowest_row = parse_row_heights(in, pps, height_in_ctbs);
  }
  // Measured in whole CTBs: a picture 248 wide with CTBs of 16 counts as 256 and passes.
  in.require(width_in_ctbs * ctb_size >= kMinTileWidth, kReasonPpsTileColumns);
  in.require(lowest_row * ctb_size >= kMinTileHeight, kReasonPpsTileRows);
  in.require(in.flag(), kReasonPpsTileLoopFilter);
  in.require(pps.num_tile_rows > 1);  // a single tile is not to be signalled as tiles
}

void parse_deblocking_control(SyntaxReader& in, PictureParameterSet& pps) {
  pps.deblocking_filter_control_present_flag = in.flag();
  if (!pps.deblocking_filter_control_present_flag) return;
  pps.deblocking_filter_override_enabled_flag = in.flag();
  pps.pps_deblocking_filter_disabled_flag = in.flag();
  // The offsets are in the stream only while the filter is on.
  if (pps.pps_deblocking_filter_disabled_flag) return;
  pps.pps_beta_offset_div2 = in.se(-6, 6);
  pps.pps_tc_offset_div2 = in.se(-6, 6);
}

Fit parse_pps_rbsp(SyntaxReader& in, PictureParameterSet& pps, const SequenceParameterSet& sps) {
  const BlockSizes sizes = block_sizes_of(sps);
  pps.pps_pic_parameter_set_id = in.ue(kMaxPpsId);
  pps.pps_seq_parameter_set_id = in.ue(kMaxSpsId);
  pps.dependent_slice_segments_enabled_flag = in.flag();
  pps.output_flag_present_flag = in.flag();
  pps.num_extra_slice_header_bits = in.bits(3);
  pps.sign_data_hiding_enabled_flag = in.flag();
  pps.cabac_init_present_flag = in.flag();
  parse_default_reference_counts(in, pps, sps);
  // Coded relative to 26, which makes the accepted range 0 to 51.
  pps.init_qp = in.se(-26, 25) + 26;
  in.require(!in.flag(), kReasonPpsConstrainedIntra);
  pps.transform_skip_enabled_flag = in.flag();
  parse_quantisation(in, pps, sizes);
  pps.weighted_pred_flag = in.flag();
  pps.weighted_bipred_flag = in.flag();
  in.require(!in.flag(), kReasonPpsTransquantBypass);

  pps.tiles_enabled_flag = in.flag();
  pps.entropy_coding_sync_enabled_flag = in.flag();
  if (pps.tiles_enabled_flag) parse_tiles(in, pps, sps);
  pps.loop_filter_across_tiles_enabled_flag = true;  // required with tiles, inferred without
  pps.pps_loop_filter_across_slices_enabled_flag = in.flag();
  parse_deblocking_control(in, pps);

  in.require(!in.flag(), kReasonPpsScalingListData);
  pps.lists_modification_present_flag = in.flag();
  // From 4x4 up to the size of a CTB.
  pps.log2_parallel_merge_level = in.ue(sizes.log2_ctu - 2) + 2;
  pps.slice_segment_header_extension_present_flag = in.flag();
  pps.pps_extension_present_flag = parse_extension(in);
  // A PPS that needs adjusting is still adopted when the stream has no clean one.
  return pps_needs_adjusting(pps) ? Fit::kWithDrawback : Fit::kClean;
}

// ---- Choosing among the NAL units ----

struct SetKind {
  NalUnitType nal_unit_type;
  ReasonCode invalid;
};

// The outcome for one NAL unit. The fit counts only when the reason is kReasonNone.
template <class Set>
struct Candidate {
  Set set;
  ReasonCode reason = kReasonNone;
  Fit fit = Fit::kClean;
};

template <class Set, class ParseRbsp>
Candidate<Set> parse_nal_unit(std::span<const uint8_t> unit, SetKind kind, ParseRbsp parse_rbsp) {
  // A unit with a forbidden sequence becomes an empty payload, which has no header to match.
  const auto unescaped = remove_emulation_prevention(unit).value_or(std::vector<uint8_t>());
  SyntaxReader in(unescaped, kind.invalid);
  // Compares both header bytes, so a set from another layer or sub-layer is refused just like
  // another type of NAL unit.
  in.require(static_cast<uint32_t>(in.bits(16)) == nal_unit_header(kind.nal_unit_type));

  Candidate<Set> candidate;
  // Other NAL units stop at the header, and the body parser never sees them.
  if (!in.refused()) candidate.fit = parse_rbsp(in, candidate.set);
  in.require_trailing_bits();
  candidate.reason = in.reason();
  return candidate;
}

// Leaves `set` and `adopted` alone unless a candidate is accepted. `bytes` is a copy of the
// caller's span, so the caller's own view does not move.
template <class Set, class ParseRbsp>
uint32_t adopt_set(Set& set, std::span<const uint8_t> bytes, std::span<const uint8_t>* adopted,
                   SetKind kind, ParseRbsp parse_rbsp) {
  std::optional<ReasonCode> first_reason;
  bool found = false;
  while (const std::optional<ByteStreamNalUnit> unit = take_nal_unit(bytes)) {
    const Candidate<Set> candidate = parse_nal_unit<Set>(unit->bytes, kind, parse_rbsp);
    // Kept for the case that nothing is accepted; later units do not replace it.
    if (!first_reason) first_reason = candidate.reason;
    // The first set with a drawback is kept while the search goes on. Further ones are passed
    // over, and a clean one replaces it and ends the search.
    if (candidate.reason != kReasonNone || (found && candidate.fit != Fit::kClean)) continue;

    found = true;
    set = candidate.set;
    // Points into the caller's bytes and stays usable only as long as they do. A null `adopted`
    // means the caller does not want it.
    if (adopted) *adopted = unit->framed;
    if (candidate.fit == Fit::kClean) break;
  }
  // Without a single NAL unit there is no first reason, and the general one is reported.
  return found ? kReasonNone : first_reason.value_or(kind.invalid);
}

}  // namespace

// FFmpeg's deblocking filter clips a chroma QP index at 57, which 8.7.2.5.5 does not. Unless the tC
// offset is negative, both end at the last entry of the tC table.
int usable_chroma_qp_offset(const PictureParameterSet& pps) {
  // The highest luma QP, 51, plus 6 is 57, the index at which the clipping sets in.
  const int highest = pps.pps_tc_offset_div2 < 0 ? 57 - 51 : 12;
  // One offset for both planes: 8 and 3 with a negative tC offset give 3.
  return std::min({pps.pps_cb_qp_offset, pps.pps_cr_qp_offset, highest});
}

bool pps_needs_adjusting(const PictureParameterSet& pps) {
  // The last comparison is true when the two offsets differ or when they lie above the usable
  // limit. Offsets of 2 and 3 give 3 against 2; two of 8 with a negative tC offset give 8 against
  // 6.
  return pps.sign_data_hiding_enabled_flag || pps.transform_skip_enabled_flag ||
         pps.weighted_pred_flag || pps.weighted_bipred_flag ||
         std::max(pps.pps_cb_qp_offset, pps.pps_cr_qp_offset) != usable_chroma_qp_offset(pps);
}

uint32_t parse_vps(VideoParameterSet& vps, std::span<const uint8_t> bytes,
                   std::span<const uint8_t>* adopted) {
  return adopt_set(vps, bytes, adopted, {NalUnitType::kVps, kReasonVpsInvalid}, parse_vps_rbsp);
}

uint32_t parse_sps(SequenceParameterSet& sps, std::span<const uint8_t> bytes,
                   const VideoParameterSet& vps, std::span<const uint8_t>* adopted) {
  return adopt_set(sps, bytes, adopted, {NalUnitType::kSps, kReasonSpsInvalid},
                   [&](SyntaxReader& in, auto& set) { return parse_sps_rbsp(in, set, vps); });
}

uint32_t parse_pps(PictureParameterSet& pps, std::span<const uint8_t> bytes,
                   const SequenceParameterSet& sps, std::span<const uint8_t>* adopted) {
  return adopt_set(pps, bytes, adopted, {NalUnitType::kPps, kReasonPpsInvalid},
                   [&](SyntaxReader& in, auto& set) { return parse_pps_rbsp(in, set, sps); });
}

}  // namespace rizid
