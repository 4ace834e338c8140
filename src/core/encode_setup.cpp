/*
 * Turns the host's settings into the EncoderParams of one encode, working on a copy and refusing
 * unfit input before anything is built. Block sizes and threads are settled first. Then the
 * parameter sets are either made from the config or imported, in which case the config is derived
 * from them. Slices, search ranges and quantiser tables come last, because they read the finished
 * sets.
 */
#include "core/encode_setup.h"

#include <algorithm>
#include <cstdint>

#include "analysis/motion_search.h"
#include "bitstream/ceil_log2.h"
#include "bitstream/level.h"
#include "bitstream/parameter_set_setup.h"
#include "core/thread_count.h"
#include "transform/quant_setup.h"

namespace rizid {
namespace {

int64_t aligned_area(const EncoderConfig& config) {
  // Widened before the multiplication, so that large sides cannot overflow an int.
  return int64_t{config.aligned_width()} * config.aligned_height();
}

bool picture_size_is_codable(const EncoderConfig& config) {
  const auto side_fits = [](int side) { return side > 0 && side <= int{kMaxPictureSide}; };
  // The sides are tested first, so the area is worked out only for sides within range.
  return side_fits(config.width) && side_fits(config.height) &&
         aligned_area(config) <= kMaxAlignedPictureArea;
}

void choose_block_sizes(EncoderConfig& config) {
  // The threshold is 33,177,600 samples of aligned area, so the shape of the picture does not
  // matter. The host's sizes are replaced by CTUs of 64, CUs down to 16 and TUs from 8 to 32.
  if (config.large_picture_mode && aligned_area(config) >= 7680 * 4320) {
    config.amp = false;
    config.sizes = {.log2_ctu = 6, .log2_min_cu = 4, .log2_min_tu = 3, .log2_max_tu = 5};
  }
  config.sizes = legal_block_sizes(config.sizes);
}

void split_threads(EncoderConfig& config) {
  const ThreadSplit split = core_split_thread_count(config.thread_count, config.wavefront);
  config.frame_threads = split.frame_threads;
  config.row_workers = split.row_workers;
}

void make_own_parameter_sets(EncoderParams& params) {
  EncoderConfig& config = params.config;
  // A pattern span of 12 with runs of up to 3 B frames gives 2 * 12 * 4 + 1 = 97, which needs 7
  // bits. The standard allows 4 to 16.
  const int poc_range = 2 * config.pattern_span * (config.longest_b_run + 1) + 1;
  params.sps.log2_max_pic_order_cnt_lsb = std::clamp(ceil_log2(poc_range), 4, 16);
  if (config.level_idc == kDeriveLevel) {
    config.level_idc = derive_level_idc(config, {.width = config.aligned_width(),
                                                 .height = config.aligned_height(),
                                                 .frame_rate = config.frame_rate,
                                                 .bitrate = config.bitrate,
                                                 .max_bitrate = config.max_bitrate});
  }
  params.slice_count = config.wavefront ? 1 : derive_default_tile_rows(config);
  init_parameter_sets(params);
}

void adopt_parameter_sets(EncoderParams& params, const ImportedParameterSets& imported) {
  params.vps = imported.vps;
  params.sps = imported.sps;
  params.pps = adjust_imported_pps(imported.pps);
  derive_config_from_parameter_sets(params);
}

// Each slice is a half-open range of CTU rows that starts where the one before it ended. The slice
// count and the PPS must be final by now.
void lay_out_slices(EncoderParams& params) {
  int row = 0;
  for (int slice = 0; slice < params.slice_count; ++slice) {
    const int end = params.pps.uniform_spacing_flag
                        ? even_slice_end(slice, params.ctu_rows(), params.slice_count)
                        : row + params.pps.row_heights[slice];
    params.slices[slice] = {row, end};
    row = end;
  }
}

// The log2 of the longest motion vector, in quarter samples. The shorter of the two declared
// lengths counts, because both search ranges are made from it. The lower limit of 2 keeps the
// caller's shift from going negative.
int log2_max_mv_length(const SequenceParameterSet& sps) {
  constexpr int kOwnLimit = 13;
  if (!declares_restrictions(sps)) return kOwnLimit;
  return std::clamp(
      std::min(sps.vui.log2_max_mv_length_horizontal, sps.vui.log2_max_mv_length_vertical), 2,
      kOwnLimit);
}

void set_up_motion_search(EncoderParams& params) {
  const EncoderConfig& config = params.config;
  params.motion_search_budget = config.fast_mode ? 44 : 57;
  // Two bits are taken off to get from quarter to whole samples: 13 gives 1 << 11 = 2048, which
  // the picture width may lower further.
  const int range = std::min(1 << (log2_max_mv_length(params.sps) - 2), config.aligned_width());
  params.horizontal_search_range = params.vertical_search_range = range;
  if (const SequenceParameterSet& sps = params.sps; declares_restrictions(sps)) {
    // Unlike the search range, the bound keeps the two declared lengths apart.
    params.mv_bound = {1 << sps.vui.log2_max_mv_length_horizontal,
                       1 << sps.vui.log2_max_mv_length_vertical};
  }
  if (config.frame_threads > 1) {
    // A row waits for the reference lines that it may read, so pictures overlap only if the search
    // stays within half of each frame thread's share of the height, rounded up to a multiple of 16.
    // A share too short to leave a half would give no downward range at all, and the search, which
    // keeps a margin from its limits, could then not even leave a block where it is; such pictures
    // are small enough that 16 lines more to wait for cost little.
    constexpr int kLeastDownwardRange = 16;
    // With an aligned height of 1088 and 4 frame threads, the share is 278 and the half 127, which
    // rounds up to 128. With 144 lines and 8 threads, the share is 21 and the half -1, which
    // rounds to 0, so the least range of 16 applies. A shorter declared range still wins over
    // both.
    const int share = (config.aligned_height() + 24) / config.frame_threads;
    const int half = (share - 24) / 2;
    params.vertical_search_range =
        std::min(range, std::max((half + 15) & ~15, kLeastDownwardRange));
  }
  motion_search_build_mv_cost_tables(params.mv_cost_tables);
}

}  // namespace

// Each size is limited by those settled before it, so the order matters. With a CTU and a smallest
// CU of 64 and TUs of 32 only (6, 6, 5, 5), the CU drops to 5 and the smallest TU to 4.
BlockSizes legal_block_sizes(BlockSizes sizes) {
  constexpr int kLog2SmallestCtu = 4;
  constexpr int kLog2LargestTu = 5;
  sizes.log2_ctu = std::max(sizes.log2_ctu, kLog2SmallestCtu);
  const int tu_limit = std::min(sizes.log2_ctu, kLog2LargestTu);
  // Must come before the clamp below, whose lower bound includes this size and may not exceed
  // `tu_limit`.
  sizes.log2_min_cu = std::min(sizes.log2_min_cu, tu_limit);
  sizes.log2_max_tu =
      std::clamp(sizes.log2_max_tu, std::max(sizes.log2_min_cu, sizes.log2_ctu - 2), tu_limit);
  // The standard wants the smallest TU to be smaller than the smallest CU.
  sizes.log2_min_tu = std::min(sizes.log2_min_tu, sizes.log2_min_cu - 1);
  return sizes;
}

std::unique_ptr<EncoderParams> make_encoder_params(const EncoderConfig& settings,
                                                   const ImportedParameterSets* imported,
                                                   bool intra_only) {
  if (!picture_size_is_codable(settings)) return nullptr;
  if (imported && !sets_can_carry(*imported, settings, intra_only)) return nullptr;

  auto params = std::make_unique<EncoderParams>();
  params->config = settings;
  choose_block_sizes(params->config);
  split_threads(params->config);
  if (imported) {
    adopt_parameter_sets(*params, *imported);
  } else {
    make_own_parameter_sets(*params);
  }
  // Both branches meet here. The slices need the PPS, the search needs the SPS and the number of
  // frame threads, and the quantiser tables need the scaling list flag, so none of these steps can
  // move up.
  lay_out_slices(*params);
  set_up_motion_search(*params);
  quant_init_tables(params->quant_tables, params->sps.scaling_list_enabled_flag);
  return params;
}

}  // namespace rizid
