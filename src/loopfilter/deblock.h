// The deblocking filter (8.7.2).
#pragma once

#include "records/frame_context.h"
#include "records/plane.h"

namespace rizid {

// Filters, in place, the edges inside CTU row `row` and the edge at its top. `target` holds the
// row's reconstruction below the rows that were deblocked before. Of the row above, the last four
// luma and two chroma lines are read, and all but the topmost of them may change.
void deblock_ctu_row(const FrameContext& frame, const Yuv& target, int row);

}  // namespace rizid
