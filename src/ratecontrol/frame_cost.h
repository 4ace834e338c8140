// How hard a picture is to code, measured by intra prediction of its half-resolution luma.
#pragma once

#include "records/encoder_params.h"
#include "records/storable_picture.h"

namespace rizid {

// The grid of half-resolution blocks, one for each coded CTU.
struct FrameCostEstimator {
  explicit FrameCostEstimator(const EncoderParams& params)
      : block_size(params.ctu_size() / 2), cols(params.ctu_cols()), rows(params.ctu_rows()) {}

  int block_size;
  int cols;
  int rows;
};

// Stores the cost of each CTU row in the picture, and returns the cost of the blocks that do not
// touch the picture's edge: 0 for a picture of at most two CTU rows or columns.
int frame_cost_estimate_frame(const FrameCostEstimator& estimator, StorablePicture& picture);

}  // namespace rizid
