// The choice of each CTU's sample adaptive offsets by rate and distortion.
#pragma once

#include <array>
#include <span>

#include "loopfilter/sao_statistics.h"
#include "records/cabac_coder.h"
#include "records/frame_context.h"

namespace rizid {

using SaoCtuStatistics = std::array<SaoStatistics, 3>;  // by component

// Fills `statistics`, one for each CTU of the row, in the components that the slice filters. The
// deblocked picture must be final from the line above the row to the line below it; nothing else
// is read, so this need not wait for the rows above to be decided.
void sao_collect_ctu_row_stats(const FrameContext& frame, int row,
                               std::span<SaoCtuStatistics> statistics);

// Sets `sao` in every CTU of the row from the row's statistics. The row above must be decided.
//
// The SAO syntax has contexts of its own, which only these decisions estimate. `handed_over` comes
// with them as the row's substream starts, and is left with them as they stand after the chosen
// syntax of the CTU in column `handover_col`, where the next row's substream takes its contexts
// over (9.3.1). Those of `row_estimator` become what they are at the row's end, so that it ends in
// the state of the row's writer. Neither counter changes.
void sao_decide_ctu_row(FrameContext& frame, std::span<const SaoCtuStatistics> statistics,
                        CabacCoder& row_estimator, CabacCoder& handed_over, int row,
                        int handover_col);

}  // namespace rizid
