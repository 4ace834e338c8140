// The choice of each CTU's sample adaptive offsets by rate and distortion.
#pragma once

#include "records/cabac_coder.h"
#include "records/frame_context.h"

namespace rizid {

// Sets `sao` in every CTU of the row. The row above must be decided, and the deblocked picture
// final from the line above the row to the line below it. The contexts of `row_estimator` move on
// with the chosen syntax; its counter is left as it was.
void sao_decide_ctu_row(FrameContext& frame, CabacCoder& row_estimator, int row);

}  // namespace rizid
