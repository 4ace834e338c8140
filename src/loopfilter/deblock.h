// The deblocking filter (8.7.2).
#pragma once

#include "records/frame_context.h"
#include "records/plane.h"

namespace rizid {

// The last block row of a CTU row, whose edges are filtered with the row below: until then, its
// lines are as reconstructed, and the row below may predict from them.
inline constexpr int kDeferredLines = 8;

// Filters, in place, the edges inside CTU row `row` and the edge at its top, but for those of its
// last kDeferredLines lines, unless it is the last row; and those left of the row above. `target`
// holds the row's reconstruction below the rows that were deblocked before. Of the row above, the
// last 12 luma lines are read and all but the topmost of them may change, and so may the last 4
// chroma lines.
void deblock_ctu_row(const FrameContext& frame, const Yuv& target, int row);

}  // namespace rizid
