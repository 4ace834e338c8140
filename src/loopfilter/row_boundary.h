#pragma once

#include "records/frame_context.h"

namespace rizid {

// Whether the loop filters may reach across the top of CTU row `row`, which may be one past the
// last: never out of the picture, and into another slice only where the slice header allows it.
inline bool filters_across_top_of(const FrameContext& frame, int row) {
  if (row == 0 || row == frame.params.ctu_rows()) return false;
  return frame.slice.flags.loop_filter_across_slices || !frame.params.starts_slice(row);
}

}  // namespace rizid
