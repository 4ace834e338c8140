/*
 * Draws parameter sets that differ widely but fit together. random_foreign_headers hands
 * write_foreign_headers an edit in which the vary functions change the derived sets in place, all
 * drawing from one Dice. Their order matters: block sizes come before the picture size, buffer
 * counts before the reference picture sets, and the whole SPS before the PPS, whose limits are
 * taken from it. Adding, dropping or moving a draw changes everything that a seed yields after it.
 */
#include "support/random_headers.h"

#include <algorithm>

#include "bitstream/ceil_log2.h"
#include "bitstream/level.h"
#include "bitstream/parameter_set_setup.h"
#include "bitstream/reference_picture_set.h"
#include "core/frame_scheduler.h"
#include "core/gop_pattern.h"

namespace rizid::test {
namespace {

void vary_ids(Dice& dice, ParameterSets sets) {
  // An id and the reference to it are set together, so that the SPS still finds its VPS and the
  // PPS its SPS.
  sets.vps.vps_video_parameter_set_id = sets.sps.sps_video_parameter_set_id = dice.edgy(0, 15);
  sets.sps.sps_seq_parameter_set_id = sets.pps.pps_seq_parameter_set_id = dice.edgy(0, 15);
  sets.pps.pps_pic_parameter_set_id = dice.edgy(0, 63);
}

SubLayerOrdering random_ordering(Dice& dice, const Settings& settings, const GopPattern& pattern) {
  const int b_run = pattern.longest_b_run();
  // The fewest pictures that the pattern needs to reorder: 2 for a pyramid, 1 for plain B
  // pictures, 0 without any.
  const int reordered = settings.pyramid && b_run >= kShortestPyramid ? 2 : std::min(b_run, 1);
  const bool intra_only = pattern.intra_only() && settings.scene_length == 0;
  // With a pyramid this draws from 4 to 16 buffers. The reorder count below stays under the number
  // of buffers, and with a single buffer it is 0.
  const int buffers = dice.edgy(intra_only ? 1 : 2 + reordered, 16);
  const int reorder_count = dice.edgy(reordered, buffers - 1);
  // 0 sets no limit. Otherwise the limit is reorder_count + latency - 1 pictures, which is never
  // below the B run: a run of 5 with 2 reordered gives a latency of 4 or 5, hence a limit of 5 or
  // 6.
  const int latency = dice.flag() ? 0 : std::max(b_run - reorder_count, 0) + dice.between(1, 2);
  return {dice.flag(), buffers, reorder_count, static_cast<uint32_t>(latency)};
}

HrdParameters random_hrd(Dice& dice) {
  // Initialisers in braces are evaluated in the order written, so these draws repeat with every
  // compiler. cpb_cnt_minus1 becomes 0 or 1, and both entries of each table are filled for the
  // latter.
  return {.nal_hrd_parameters_present_flag = dice.flag(),
          .vcl_hrd_parameters_present_flag = dice.flag(),
          .sub_pic_hrd_params_present_flag = dice.flag(),
          .fixed_pic_rate_general_flag = dice.one_in(3),
          .fixed_pic_rate_within_cvs_flag = dice.one_in(3),
          .low_delay_hrd_flag = dice.flag(),
          .cpb_cnt_minus1 = dice.flag(),
          .nal = {{{2000, 9000, 900, 2000, false}, {4000, 8000, 800, 4000, true}}},
          .vcl = {{{1000, 7000, 700, 1000, true}, {3000, 6000, 600, 3000, false}}}};
}

void vary_vps(Dice& dice, VideoParameterSet& vps) {
  vps.vps_max_layer_id = dice.pick({0, 0, 3});
  vps.vps_num_layer_sets = dice.pick({1, 1, 3});
  // This can only switch timing off; where the derived set has none, it stays absent. The draw is
  // made either way, as &= does not short-circuit.
  vps.timing.present_flag &= dice.flag();
  vps.timing.poc_proportional_to_timing_flag = dice.flag();
  vps.vps_num_hrd_parameters = dice.flag();
  vps.hrd = random_hrd(dice);
}

void vary_vui(Dice& dice, VuiParameters& vui) {
  vui.overscan_info_present_flag = dice.flag();
  vui.video_signal = {dice.flag(), 2, dice.flag(), dice.flag(), 1, 1, 1};
  vui.chroma_loc_info_present_flag = dice.flag();
  vui.default_display_window.flag = dice.flag();
  vui.timing.present_flag &= dice.flag();
  vui.vui_hrd_parameters_present_flag = dice.flag();
  vui.hrd = random_hrd(dice);
  vui.bitstream_restriction_flag = dice.flag();
  vui.log2_max_mv_length_horizontal = dice.edgy(0, 15);
  vui.log2_max_mv_length_vertical = dice.edgy(0, 15);
}

void vary_block_sizes(Dice& dice, SequenceParameterSet& sps) {
  const int ctu = dice.between(4, 6);
  // Sizes are log2 values. The cap at 5 keeps the range for max_tu from being empty, as transforms
  // end at 32 samples: with a CTU of 6, a min_cu of 5 leaves only 5, and one of 3 leaves 4 or 5.
  const int min_cu = dice.edgy(3, std::min(ctu, 5));
  // The smallest transform has to be smaller than the smallest CU.
  const int min_tu = dice.between(2, min_cu - 1);
  const int max_tu = dice.between(std::max(min_cu, ctu - 2), std::min(ctu, 5));
  sps.log2_min_luma_coding_block_size = min_cu;
  sps.log2_diff_max_min_luma_coding_block_size = ctu - min_cu;
  sps.log2_min_luma_transform_block_size = min_tu;
  sps.log2_diff_max_min_luma_transform_block_size = max_tu - min_tu;
  sps.max_transform_hierarchy_depth_inter = dice.between(0, ctu - min_tu);
  sps.max_transform_hierarchy_depth_intra = dice.between(0, ctu - min_tu);
}

// Codes `visible` samples as whole CUs or more, and crops the rest and perhaps the beginning.
void vary_side(Dice& dice, int visible, int min_cu, int& coded, int& before, int& after) {
  const int even = round_up(visible, 2);
  // 35 visible samples with CUs of 8 make 36 even and 40 coded ones, so `after` is 2: the offsets
  // count chroma samples, each two luma samples wide.
  coded = round_up(even, dice.one_in(4) ? kMaxCtuSize : min_cu);
  // The upper bound leaves at least one pair of samples in the window, and is 0 for the smallest
  // side.
  before = dice.one_in(4) ? dice.between(0, even / 2 - 1) : 0;
  after = (coded - even) / 2;
}

void vary_picture_size(Dice& dice, SequenceParameterSet& sps, const Settings& settings) {
  const int min_cu = 1 << sps.log2_min_luma_coding_block_size;
  Window& window = sps.conformance_window;
  window.flag = true;
  vary_side(dice, settings.width, min_cu, sps.pic_width_in_luma_samples, window.left_offset,
            window.right_offset);
  vary_side(dice, settings.height, min_cu, sps.pic_height_in_luma_samples, window.top_offset,
            window.bottom_offset);
}

// Near pictures, so that the sets that the encoder wants are often among them or predictable.
StRefPicSet random_explicit_set(Dice& dice, int max_pictures) {
  StRefPicSet set;
  const int count = dice.between(0, dice.one_in(4) ? max_pictures : std::min(max_pictures, 3));
  set.num_positive_pics = dice.between(0, count);
  set.num_negative_pics = count - set.num_positive_pics;
  // Negative pictures come first, then positive ones, each group from the nearest outwards. Steps
  // of 1, 2, 1 with two negative pictures give -1, -3, +1. As no step is 0, no picture occurs
  // twice.
  for (int i = 0, distance = 0; i < count; ++i) {
    if (i == set.num_negative_pics) distance = 0;
    distance += dice.pick({1, 1, 2, 3});
    set.delta_poc[i] = i < set.num_negative_pics ? -distance : distance;
    set.used_by_curr_pic[i] = !dice.one_in(6);
  }
  return set;
}

StRefPicSet random_predicted_set(Dice& dice, const StRefPicSet& reference) {
  using enum StRefPicSet::Entry;
  StRefPicSet set;
  set.inter_ref_pic_set_prediction_flag = true;
  set.delta_rps = dice.pick({-3, -2, -1, 1, 2, 3});
  // One entry more than the reference has pictures: the last stands for the picture that the
  // reference set belonged to.
  for (int i = 0; i <= reference.num_delta_pocs(); ++i) {
    // A distance of 0 would be the current picture itself, as when -1 in the reference meets a
    // delta_rps of 1.
    if (predicted_delta_poc(set, reference, i) == 0) continue;
    set.entries[i] = dice.pick({kUsed, kUsed, kUsed, kKeptUnused, kDropped});
  }
  // The next set may be predicted from this one, and for that it needs the resulting pictures, not
  // just the entries.
  derive_predicted_pictures(set, reference);
  return set;
}

void vary_reference_picture_sets(Dice& dice, SequenceParameterSet& sps) {
  const int max_pictures = sps.ordering.max_dec_pic_buffering - 1;
  auto& sets = sps.st_ref_pic_sets;
  sps.num_short_term_ref_pic_sets = dice.one_in(8) ? dice.edgy(0, 64) : dice.between(0, 8);
  for (int i = 0; i < sps.num_short_term_ref_pic_sets; ++i) {
    // Prediction can add one picture, so the reference must have room to spare: with 4 buffers the
    // limit is 3 pictures, and a set of 3 is not predicted from. The first set has no predecessor.
    const bool predicted = i > 0 && sets[i - 1].num_delta_pocs() < max_pictures && dice.flag();
    sets[i] = predicted ? random_predicted_set(dice, sets[i - 1])
                        : random_explicit_set(dice, max_pictures);
  }
}

void vary_sps(Dice& dice, SequenceParameterSet& sps, const Settings& settings) {
  const GopPattern pattern = GopPattern::parse(settings.gop).value();
  sps.ordering = random_ordering(dice, settings, pattern);
  // The low bits of the picture order count resolve only distances below half their range, hence
  // the extra bit. A longest run of 5 needs 1 + 3 = 4 bits, one of 6 needs 1 + 4 = 5.
  sps.log2_max_pic_order_cnt_lsb =
      dice.edgy(std::max(4, 1 + ceil_log2(pattern.longest_b_run() + 3)), 16);
  vary_block_sizes(dice, sps);
  vary_picture_size(dice, sps, settings);
  vary_reference_picture_sets(dice, sps);
  for (bool* flag : {&sps.scaling_list_enabled_flag, &sps.amp_enabled_flag,
                     &sps.sample_adaptive_offset_enabled_flag, &sps.long_term_ref_pics_present_flag,
                     &sps.sps_temporal_mvp_enabled_flag, &sps.strong_intra_smoothing_enabled_flag,
                     &sps.vui_parameters_present_flag, &sps.sps_extension_present_flag}) {
    *flag = dice.flag();
  }
  vary_vui(dice, sps.vui);
}

void vary_tiles(Dice& dice, PictureParameterSet& pps, const SequenceParameterSet& sps) {
  const int ctu_size = block_sizes_of(sps).ctu_size();
  const int ctu_rows = divide_rounding_up(sps.pic_height_in_luma_samples, ctu_size);
  const int lowest_row = kMinTileHeight / ctu_size;
  // Every tile gets at least lowest_row CTU rows. Uniform spacing keeps to that too, since it
  // gives each tile no fewer than ctu_rows / num_tile_rows, rounded down.
  const int most_rows = std::min(ctu_rows / lowest_row, kMaxSlices);
  const bool wide_enough = round_up(sps.pic_width_in_luma_samples, ctu_size) >= kMinTileWidth;
  if (!wide_enough || most_rows < 2 || dice.one_in(3)) return;

  pps.tiles_enabled_flag = true;
  // Overrides the random flag from vary_pps, which therefore has to draw its flags before it calls
  // this function.
  pps.entropy_coding_sync_enabled_flag = false;
  pps.num_tile_rows = dice.between(2, most_rows);
  pps.uniform_spacing_flag = dice.flag();
  pps.row_heights.fill(lowest_row);
  // Hands out the remaining rows one at a time, so that the heights add up to ctu_rows: 7 rows in
  // two tiles of at least 2 leave 3 to spread.
  for (int spare = ctu_rows - pps.num_tile_rows * lowest_row; spare > 0; --spare) {
    ++pps.row_heights[dice.between(0, pps.num_tile_rows - 1)];
  }
}

void vary_pps(Dice& dice, PictureParameterSet& pps, const SequenceParameterSet& sps) {
  for (bool* flag :
       {&pps.dependent_slice_segments_enabled_flag, &pps.output_flag_present_flag,
        &pps.cabac_init_present_flag, &pps.pps_slice_chroma_qp_offsets_present_flag,
        &pps.entropy_coding_sync_enabled_flag, &pps.pps_loop_filter_across_slices_enabled_flag,
        &pps.deblocking_filter_control_present_flag, &pps.deblocking_filter_override_enabled_flag,
        &pps.lists_modification_present_flag, &pps.slice_segment_header_extension_present_flag,
        &pps.pps_extension_present_flag}) {
    *flag = dice.flag();
  }
  for (bool* flag : {&pps.sign_data_hiding_enabled_flag, &pps.transform_skip_enabled_flag,
                     &pps.weighted_pred_flag, &pps.weighted_bipred_flag,
                     &pps.pps_deblocking_filter_disabled_flag}) {
    *flag = dice.one_in(8);
  }
  for (int& count : pps.num_ref_idx_default_active) {
    // Stays at 1 when there is a single buffer.
    count = dice.edgy(1, std::min(sps.ordering.max_dec_pic_buffering, 15));
  }
  const BlockSizes sizes = block_sizes_of(sps);
  pps.num_extra_slice_header_bits = dice.edgy(0, 7);
  pps.init_qp = dice.edgy(0, 51);
  pps.cu_qp_delta_enabled_flag = !dice.one_in(4);
  // A depth beyond max_cu_depth would make quantization groups smaller than the smallest CU.
  pps.diff_cu_qp_delta_depth = dice.flag() ? 0 : dice.between(0, sizes.max_cu_depth());
  pps.pps_cb_qp_offset = dice.edgy(-12, 12);
  pps.pps_cr_qp_offset = dice.one_in(4) ? dice.edgy(-12, 12) : pps.pps_cb_qp_offset;
  pps.pps_beta_offset_div2 = dice.edgy(-6, 6);
  pps.pps_tc_offset_div2 = dice.edgy(-6, 6);
  pps.log2_parallel_merge_level = dice.between(2, sizes.log2_ctu);
  vary_tiles(dice, pps, sps);
}

}  // namespace

HeaderBytes random_foreign_headers(Dice& dice, const Settings& settings) {
  return write_foreign_headers(settings, [&](ParameterSets sets) {
    vary_ids(dice, sets);
    vary_vps(dice, sets.vps);
    vary_sps(dice, sets.sps, settings);
    vary_pps(dice, sets.pps, sets.sps);
    // Comes last, so that the VPS states the same buffering as the SPS finally does.
    sets.vps.ordering = sets.sps.ordering;
  });
}

}  // namespace rizid::test
