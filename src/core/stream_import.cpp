/*
 * Reads a host's VPS, SPS and PPS, and decides whether the encoder can code a stream under them.
 * Parsing fills the sets and gathers their bytes for the output. Further checks compare them with
 * the target's level, tier, aspect ratio, frame rate and size, and with the picture sizes,
 * reordering and POC range that the encoder's configuration needs. Where the PPS asks for tools
 * that must be off, an adjusted copy under another ID takes its place for the slices.
 */
#include "core/stream_import.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "bitstream/aspect_ratio.h"
#include "bitstream/level.h"
#include "bitstream/parameter_set_parsers.h"
#include "core/frame_scheduler.h"

namespace rizid {
namespace {

using Bytes = std::span<const uint8_t>;

Bytes bytes_at(const uint8_t* data, uint32_t size) { return data ? Bytes(data, size) : Bytes(); }

// The luma samples that both windows together take from one side of the picture.
int cropped(const SequenceParameterSet& sps, int Window::*side) {
  // Window offsets count chroma samples, which are two luma samples apart in 4:2:0. A bottom
  // offset of 4 takes 8 lines, so 1088 becomes 1080.
  return 2 * (sps.conformance_window.*side + sps.vui.default_display_window.*side);
}

// Absent timing fits every rate, while a zero in either field fits none and would spoil the
// division. The tolerance lets 60000/1001 pass for 59.95, but not 30000/1001 for 30.
bool timing_matches(const TimingInfo& timing, float frame_rate) {
  if (!timing.present_flag) return true;
  if (timing.time_scale == 0 || timing.num_units_in_tick == 0) return false;
  const float rate = float(timing.time_scale) / float(timing.num_units_in_tick);
  return std::abs(rate - frame_rate) <= 0.015f;
}

float display_aspect_ratio(const StreamTarget& target) {
  if (target.aspect_ratio_denominator == 0) return 0;
  return float(target.aspect_ratio_numerator) / float(target.aspect_ratio_denominator);
}

// The host's picture must cover all that is displayed, and its planes all that is coded.
bool picture_fits(const SequenceParameterSet& sps, const EncoderConfig& config) {
  // `coded - hidden` is the far edge of the displayed area, counted from the coded origin, so
  // cropping at the left or top does not lessen it. For 1080 lines coded as 1088 with 8 hidden, an
  // even height of 1080 and an aligned one of 1088 fit.
  const auto side_fits = [](int coded, int hidden, int even, int aligned) {
    return coded - hidden <= even && even <= coded && coded <= aligned;
  };
  return side_fits(sps.pic_width_in_luma_samples, cropped(sps, &Window::right_offset),
                   config.even_width(), config.aligned_width()) &&
         side_fits(sps.pic_height_in_luma_samples, cropped(sps, &Window::bottom_offset),
                   config.even_height(), config.aligned_height());
}

bool ordering_fits(const SubLayerOrdering& ordering, const EncoderConfig& config, bool intra_only) {
  const int b_run = config.longest_b_run;
  const bool pyramid = config.b_pyramid && b_run >= kShortestPyramid;
  // A run of 3 with the pyramid has the next anchor and the middle B frame coded before the first
  // B frame, hence 2 reordered and 4 buffered pictures. A run of 2 needs 1 and 3.
  const int reordered = pyramid ? 2 : b_run > 0 ? 1 : 0;
  // The current picture, the previous anchor and the later pictures that were coded early.
  const int buffered = intra_only ? 1 : 2 + reordered;
  // SpsMaxLatencyPictures (7-9): an anchor waits for the whole run of B pictures before it.
  const int64_t latency =
      int64_t{ordering.max_num_reorder_pics} + ordering.max_latency_increase_plus1 - 1;
  // A zero `max_latency_increase_plus1` sets no limit. Otherwise 1 reordered picture with a value
  // of 2 gives a latency of 2, enough for a run of 2 but not of 3.
  return ordering.max_dec_pic_buffering >= buffered && ordering.max_num_reorder_pics >= reordered &&
         (ordering.max_latency_increase_plus1 == 0 || latency >= b_run);
}

// The longest step in coding order leads from the last B picture of a run to the next anchor.
bool poc_length_fits(int log2_max_poc_lsb, int longest_b_run) {
  // A step must stay below half the LSB range to be unambiguous. With a run of 2, the last B frame
  // at 2 is followed by the anchor at 6, a step of 4. Four LSB bits allow steps up to 7, and so
  // runs up to 5.
  return (1 << log2_max_poc_lsb) / 2 > longest_b_run + 2;
}

}  // namespace

// The order is fixed, since the SPS is parsed against the VPS and the PPS against the SPS. On
// failure `sets` may be partly filled, but its `bytes` are unchanged.
uint32_t read_stream_parameter_sets(ImportedParameterSets& sets, const StreamHeaders& headers) {
  Bytes vps = bytes_at(headers.vps, headers.vps_size);
  Bytes sps = bytes_at(headers.sps, headers.sps_size);
  Bytes pps = bytes_at(headers.pps, headers.pps_size);
  if (const uint32_t reason = parse_vps(sets.vps, vps, &vps)) return reason;
  if (const uint32_t reason = parse_sps(sets.sps, sps, sets.vps, &sps)) return reason;
  if (const uint32_t reason = parse_pps(sets.pps, pps, sets.sps, &pps)) return reason;
  if (sets.sps.sps_video_parameter_set_id != sets.vps.vps_video_parameter_set_id) {
    return kReasonSpsVpsId;
  }
  if (sets.pps.pps_seq_parameter_set_id != sets.sps.sps_seq_parameter_set_id) {
    return kReasonPpsSpsId;
  }
  for (const Bytes adopted : {vps, sps, pps}) {
    sets.bytes.insert(sets.bytes.end(), adopted.begin(), adopted.end());
  }
  return kReasonNone;
}

uint32_t check_stream_target(const ImportedParameterSets& sets, const EncoderConfig& config,
                             const StreamTarget& target) {
  const ProfileTierLevel& offered = sets.vps.profile_tier_level;
  const LevelDemands demands{.width = target.width,
                             .height = target.height,
                             .frame_rate = target.frame_rate,
                             .bitrate = target.bitrate,
                             .max_bitrate = target.max_bitrate,
                             .tile_columns = sets.pps.num_tile_columns,
                             .tile_rows = sets.pps.num_tile_rows};
  // The checks return at the first mismatch, so their order decides which reason the host gets
  // when several apply.
  if (derive_level_idc(config, demands) > offered.general_level_idc) return kReasonLevelTooLow;
  if (offered.general_tier_flag && !config.high_tier) return kReasonTier;

  const SequenceParameterSet& sps = sets.sps;
  const int width = sps.pic_width_in_luma_samples - cropped(sps, &Window::left_offset) -
                    cropped(sps, &Window::right_offset);
  const int height = sps.pic_height_in_luma_samples - cropped(sps, &Window::top_offset) -
                     cropped(sps, &Window::bottom_offset);
  if (const uint32_t reason = check_sample_aspect_ratio(
          sps.vui, config.aspect_ratio_required, width, height, display_aspect_ratio(target))) {
    return reason;
  }
  if (!timing_matches(sets.vps.timing, target.frame_rate)) return kReasonVpsFrameRate;
  if (!timing_matches(sps.vui.timing, target.frame_rate)) return kReasonVuiFrameRate;
  // Offsets larger than the picture make a size negative, which is refused even if the target
  // holds the same value.
  if (width != target.width || height != target.height || width < 0 || height < 0) {
    return kReasonSpsPictureSize;
  }
  return kReasonNone;
}

// An accepted SPS may outgrow its VPS, and decoders order their output by either.
bool sets_can_carry(const ImportedParameterSets& sets, const EncoderConfig& config,
                    bool intra_only) {
  const SequenceParameterSet& sps = sets.sps;
  return picture_fits(sps, config) && ordering_fits(sps.ordering, config, intra_only) &&
         ordering_fits(sets.vps.ordering, config, intra_only) &&
         poc_length_fits(sps.log2_max_pic_order_cnt_lsb, config.longest_b_run);
}

PictureParameterSet adjust_imported_pps(const PictureParameterSet& pps) {
  if (!pps_needs_adjusting(pps)) return pps;
  constexpr int kPpsIdCount = 64;
  PictureParameterSet adjusted = pps;
  // A new ID keeps the copy from replacing the imported PPS in the decoder, and tells
  // `pipeline_write_parameter_sets` to write it. ID 63 wraps to 0. A PPS returned unchanged above
  // keeps its ID and is not written twice.
  adjusted.pps_pic_parameter_set_id = (pps.pps_pic_parameter_set_id + 1) % kPpsIdCount;
  adjusted.sign_data_hiding_enabled_flag = adjusted.transform_skip_enabled_flag = false;
  adjusted.weighted_pred_flag = adjusted.weighted_bipred_flag = false;
  adjusted.pps_cb_qp_offset = adjusted.pps_cr_qp_offset = usable_chroma_qp_offset(pps);
  adjusted.pps_extension_present_flag = false;  // the extension data are not copied
  return adjusted;
}

}  // namespace rizid
