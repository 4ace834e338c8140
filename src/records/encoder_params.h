#pragma once

#include <array>

#include "records/encoder_config.h"
#include "records/motion.h"
#include "records/mv_cost_tables.h"
#include "records/parameter_sets.h"
#include "records/quant_tables.h"

namespace rizid {

// The CTU rows of a slice; slices always span the picture's width.
struct SliceRows {
  int first = 0;
  int end = 0;  // one past the last
};

// The row after slice `slice` where `count` slices share `rows` CTU rows as evenly as they can.
constexpr int even_slice_end(int slice, int rows, int count) { return (slice + 1) * rows / count; }

// Everything that is fixed for one encode: filled when it opens, then read by all threads without
// locks. About two megabytes, so keep it off the stack.
struct EncoderParams {
  EncoderConfig config;
  VideoParameterSet vps;
  SequenceParameterSet sps;
  PictureParameterSet pps;

  int slice_count = 1;
  std::array<SliceRows, kMaxSlices> slices{};

  int motion_search_budget = 57;
  int horizontal_search_range = 2048;  // full samples; also the upward range
  int vertical_search_range = 2048;    // downward
  // From imported parameter sets. The searches stay well inside it unless it allows next to no
  // motion, but a merge candidate scaled from a temporal neighbour may lie outside any bound.
  MvBound mv_bound;

  QuantTables quant_tables;
  MvCostTables mv_cost_tables;

  // The coded picture, a whole number of minimum CUs, and its grid of CTUs.
  int coded_width() const { return sps.pic_width_in_luma_samples; }
  int coded_height() const { return sps.pic_height_in_luma_samples; }
  int ctu_size() const { return config.sizes.ctu_size(); }
  int ctus_over(int samples) const { return (samples + ctu_size() - 1) >> config.sizes.log2_ctu; }
  int ctu_cols() const { return ctus_over(coded_width()); }
  int ctu_rows() const { return ctus_over(coded_height()); }
  int ctu_count() const { return ctu_cols() * ctu_rows(); }

  int slice_of_row(int row) const {
    int slice = 0;
    while (row >= slices[slice].end) ++slice;
    return slice;
  }
  bool starts_slice(int row) const { return slices[slice_of_row(row)].first == row; }
};

}  // namespace rizid
