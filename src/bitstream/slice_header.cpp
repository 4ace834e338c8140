/*
 * Writes one slice as a NAL unit: a header built element by element, then the coded substreams
 * copied in behind it. write_slice_nal_unit drives this, and the helpers under
 * write_slice_segment_header each emit a run of elements, so the order of calls is the order of
 * the syntax. Optional elements depend on SPS and PPS flags in EncoderParams, which must match the
 * parameter sets in the stream, or a decoder reads what follows from the wrong bit. write_flag
 * hands back the value it wrote, so a written flag can directly decide what comes next.
 */
#include "bitstream/slice_header.h"

#include <algorithm>
#include <bit>

#include "bitstream/ceil_log2.h"
#include "bitstream/parameter_set_writers.h"

namespace rizid {
namespace {

bool is_idr(NalUnitType type) {
  return type == NalUnitType::kIdrWRadl || type == NalUnitType::kIdrNLp;
}

bool is_irap(NalUnitType type) { return is_idr(type) || type == NalUnitType::kCra; }

// Counts the used pictures before and after the current one. Long-term pictures add nothing, as
// the header sends none.
int num_pic_total_curr(const StRefPicSet& set) {
  const auto used = set.used_by_curr_pic.begin();
  return static_cast<int>(std::count(used, used + set.num_delta_pocs(), true));
}

void write_slice_address(BitWriter& writer, const EncoderParams& params, int slice_index) {
  if (params.pps.dependent_slice_segments_enabled_flag) {
    write_flag(writer, false);  // dependent_slice_segment_flag
  }
  // `first` is a CTU row, so the address is that of the row's first CTU: row 4 of a picture 30
  // CTUs wide and 17 high gives 120, in the 9 bits that 510 CTUs need.
  write_bits(writer, ceil_log2(params.ctu_count()),
             params.slices[slice_index].first * params.ctu_cols());
}

void write_poc_and_rps(BitWriter& writer, const SequenceParameterSet& sps,
                       const SliceState& slice) {
  write_bits(writer, sps.log2_max_pic_order_cnt_lsb, slice.poc);
  const int set_count = sps.num_short_term_ref_pic_sets;
  if (write_flag(writer, slice.rps.short_term_ref_pic_set_sps_flag)) {
    // With a single set in the SPS the index takes 0 bits, with five sets 3.
    write_bits(writer, ceil_log2(set_count), slice.rps.short_term_ref_pic_set_idx);
  } else {
    write_st_ref_pic_set(writer, slice.rps.set, set_count, /*in_slice_header=*/true);
  }
  // num_long_term_sps is absent, as an SPS with long-term candidates is never adopted.
  if (sps.long_term_ref_pics_present_flag) write_ue(writer, 0);     // num_long_term_pics
  if (sps.sps_temporal_mvp_enabled_flag) write_flag(writer, true);  // and so in the slice
}

void write_reference_lists(BitWriter& writer, const PictureParameterSet& pps,
                           const SliceState& slice) {
  const size_t lists = slice.type == SliceType::kB ? 2 : 1;
  const auto active = std::span(slice.num_ref_idx_active).first(lists);
  // Compares just the lists that the slice type has, so a P slice ignores the PPS default for list
  // 1.
  const bool as_in_pps =
      std::equal(active.begin(), active.end(), pps.num_ref_idx_default_active.begin());
  if (write_flag(writer, !as_in_pps)) {  // num_ref_idx_active_override_flag
    for (const int count : active) write_ue(writer, count - 1);
  }
  // A decoder derives the same count from the set just sent, so this test must agree with it or
  // the flags are misread.
  if (pps.lists_modification_present_flag && num_pic_total_curr(slice.rps.set) > 1) {
    write_bits(writer, static_cast<int>(lists), 0);  // ref_pic_list_modification_flag_lX
  }
}

void write_inter_prediction(BitWriter& writer, const EncoderParams& params,
                            const SliceState& slice) {
  const bool is_b = slice.type == SliceType::kB;
  write_reference_lists(writer, params.pps, slice);
  if (is_b) write_flag(writer, false);                                // mvd_l1_zero_flag
  // As the flag is sent as 0, the slice's contexts must also start from cabac_init_contexts with
  // cabac_init_flag false.
  if (params.pps.cabac_init_present_flag) write_flag(writer, false);  // cabac_init_flag
  if (is_b && params.sps.sps_temporal_mvp_enabled_flag) {
    write_flag(writer, true);  // collocated_from_l0_flag; list 0 has one picture, so no index
  }
  // five_minus_max_num_merge_cand: the candidate count must lie in 1 to 5.
  write_ue(writer, 5 - slice.flags.max_num_merge_cand);
}

void write_qp(BitWriter& writer, const PictureParameterSet& pps, int slice_qp) {
  // A decoder starts its contexts from init_qp plus this delta, so slice_qp must be the QP that
  // the slice data was coded with.
  write_se(writer, slice_qp - pps.init_qp);
  if (pps.pps_slice_chroma_qp_offsets_present_flag) {
    write_se(writer, 0);  // slice_cb_qp_offset
    write_se(writer, 0);  // slice_cr_qp_offset
  }
}

void write_loop_filter_control(BitWriter& writer, const PictureParameterSet& pps,
                               const SliceFlags& flags) {
  const bool overridden =
      pps.deblocking_filter_override_enabled_flag && write_flag(writer, flags.deblocking_override);
  if (overridden && !write_flag(writer, flags.deblocking_disabled)) {
    write_se(writer, flags.beta_offset_div2);
    write_se(writer, flags.tc_offset_div2);
  }
  // Without an override a decoder takes the disabled flag from the PPS, so
  // flags.deblocking_disabled must then equal the PPS value; otherwise the two sides disagree on
  // whether the next flag is present.
  const bool filtered = flags.sao() || !flags.deblocking_disabled;
  if (pps.pps_loop_filter_across_slices_enabled_flag && filtered) {
    write_flag(writer, flags.loop_filter_across_slices);
  }
}

// The lengths count emulation prevention bytes, as 7.4.7.1 asks. A tile is a slice of one
// substream, and has no entry points.
void write_entry_points(BitWriter& writer, std::span<const BitstreamBuffer> substreams) {
  // Needs at least one substream. The last gets no entry, since it runs to the end of the NAL
  // unit.
  const auto all_but_last = substreams.first(substreams.size() - 1);
  write_ue(writer, static_cast<uint32_t>(all_but_last.size()));
  if (all_but_last.empty()) return;

  // Starting at 1 keeps offset_len at 1 or more, so that offset_len - 1 cannot go below 0.
  size_t longest = 1;
  for (const BitstreamBuffer& substream : all_but_last) {
    longest = std::max(longest, substream.length);
  }
  // Wide enough for the largest value sent, longest - 1: a longest substream of 200 bytes gives 8
  // bits, and 199 fits. At an exact power of two it is one bit wider than needed.
  const int offset_len = static_cast<int>(std::bit_width(longest));
  write_ue(writer, offset_len - 1);
  for (const BitstreamBuffer& substream : all_but_last) {
    // Lengths go out less one, so each of these substreams must hold at least one byte.
    write_bits(writer, offset_len, substream.length - 1);
  }
}

// 7.3.6.1. There is no pred_weight_table(): an import switches weighted prediction off.
void write_slice_segment_header(BitWriter& writer, const EncoderParams& params,
                                const SliceState& slice, int slice_index,
                                std::span<const BitstreamBuffer> substreams) {
  const PictureParameterSet& pps = params.pps;
  const bool first_in_picture = write_flag(writer, slice_index == 0);
  if (is_irap(slice.nal_unit_type)) write_flag(writer, false);  // no_output_of_prior_pics_flag
  write_ue(writer, pps.pps_pic_parameter_set_id);
  if (!first_in_picture) write_slice_address(writer, params, slice_index);

  write_bits(writer, pps.num_extra_slice_header_bits, 0);  // slice_reserved_flag
  // The enumerator's own number goes into the stream, so renumbering SliceType would change the
  // syntax.
  write_ue(writer, static_cast<uint32_t>(slice.type));
  if (pps.output_flag_present_flag) write_flag(writer, true);  // pic_output_flag
  // An IDR picture has its POC bits inferred as 0 and refers to no other picture, so the syntax
  // has neither element for it.
  if (!is_idr(slice.nal_unit_type)) write_poc_and_rps(writer, params.sps, slice);
  if (params.sps.sample_adaptive_offset_enabled_flag) {
    write_flag(writer, slice.flags.sao_luma);
    write_flag(writer, slice.flags.sao_chroma);
  }
  if (slice.type != SliceType::kI) write_inter_prediction(writer, params, slice);
  write_qp(writer, pps, slice.qp);
  write_loop_filter_control(writer, pps, slice.flags);

  if (pps.tiles_enabled_flag || pps.entropy_coding_sync_enabled_flag) {
    write_entry_points(writer, substreams);
  }
  if (pps.slice_segment_header_extension_present_flag) write_ue(writer, 0);  // its length
  write_rbsp_trailing_bits(writer);
}

}  // namespace

void write_slice_nal_unit(OutputBitstream& stream, const EncoderParams& params,
                          const SliceState& slice, int slice_index,
                          std::span<const BitstreamBuffer> substreams) {
  // The header has to be finished as a NAL unit before the substreams are appended, as they
  // continue it byte for byte and are escaped already.
  BitWriter writer = begin_rbsp(stream);
  write_slice_segment_header(writer, params, slice, slice_index, substreams);
  write_nal_unit(stream, slice.nal_unit_type);
  // The header and every substream end in a byte that is not 0, so no joint needs escaping.
  for (const BitstreamBuffer& substream : substreams) stream.target->append(substream.bytes());
}

}  // namespace rizid
