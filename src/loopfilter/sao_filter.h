// Sample adaptive offset (8.7.3).
#pragma once

#include "records/frame_context.h"

namespace rizid {

// Adds the decided offsets to CTU row `row` of the final picture, which holds a copy of the row's
// deblocked lines. Reads the deblocked picture from the line above the row to the line below it.
void sao_filter_ctu_row(const FrameContext& frame, int row);

}  // namespace rizid
