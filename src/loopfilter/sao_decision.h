// The choice of each CTU's sample adaptive offsets by rate and distortion.
#pragma once

#include "records/cabac_coder.h"
#include "records/frame_context.h"

namespace rizid {

// Sets `sao` in every CTU of the row. The row above must be decided, and the deblocked picture
// final from the line above the row to the line below it.
//
// The SAO syntax has contexts of its own, which only these decisions estimate. `handed_over` comes
// with them as the row's substream starts, and is left with them as they stand after the chosen
// syntax of the CTU in column `handover_col`, where the next row's substream takes its contexts
// over (9.3.1). Those of `row_estimator` become what they are at the row's end, so that it ends in
// the state of the row's writer. Neither counter changes.
void sao_decide_ctu_row(FrameContext& frame, CabacCoder& row_estimator, CabacCoder& handed_over,
                        int row, int handover_col);

}  // namespace rizid
