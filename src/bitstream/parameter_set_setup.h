// From the configuration to the parameter sets, and back for imported ones.
#pragma once

#include "records/encoder_params.h"

namespace rizid {

// Fills the VPS, SPS and PPS afresh from `params.config`, whose level must be the one in effect,
// `params.slice_count` and `params.sps.log2_max_pic_order_cnt_lsb`.
void init_parameter_sets(EncoderParams& params);

BlockSizes block_sizes_of(const SequenceParameterSet& sps);

// Overwrites what the sets dictate in `params.config`, and `params.slice_count`.
void derive_config_from_parameter_sets(EncoderParams& params);

}  // namespace rizid
