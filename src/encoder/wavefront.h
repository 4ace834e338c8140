// Wavefront coding: each CTU row is a job that any worker may run. A job only ever waits for the
// jobs above it, and those are running before it is posted, so any number of workers will do.
#pragma once

#include "encoder/slice_encoder.h"

namespace rizid {

// On the frame thread, before it posts the job of `row`: waits until the references reach far
// enough and the row above is under way.
void slice_encoder_wait_row_start(SliceEncoder& encoder, int row);

// The two steps of a job; neither throws. The first analyses and deblocks `row`. The second
// filters, pads and entropy-codes the row above, and `row` too if it is the last.
void slice_encoder_analyze_row_job(SliceEncoder& encoder, RowWorkspace& workspace, int row);
void slice_encoder_finish_row_job(SliceEncoder& encoder, RowWorkspace& workspace, int row);

}  // namespace rizid
