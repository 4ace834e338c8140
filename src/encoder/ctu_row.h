// The steps that a CTU row goes through. Each waits for what it needs from the rows above; when
// one thread runs them all in order, none of those waits blocks.
#pragma once

#include "encoder/slice_encoder.h"

namespace rizid {

// Waits until the reference pictures hold every line that `row` may predict from.
void slice_encoder_wait_reference_rows(const SliceEncoder& encoder, int row);

// Waits until the row above is analysed as far as CTU `col` of `row` looks.
void slice_encoder_wait_above_right(const SliceEncoder& encoder, int col, int row);

// Decides, reconstructs and deblocks the row.
void slice_encoder_analyze_ctu_row(SliceEncoder& encoder, RowWorkspace& workspace, int row);

// SAO-filters, pads and entropy-codes the row. The row below, if any, must be deblocked.
void slice_encoder_finish_ctu_row(SliceEncoder& encoder, RowWorkspace& workspace, int row);

}  // namespace rizid
