#pragma once

#include "records/parameter_sets.h"

namespace rizid {

// The clock tick of one frame. Customary rates are recognised in their rounded forms, such as
// 29.97. Absent for a rate that is not positive or that 32-bit terms cannot express.
TimingInfo timing_from_frame_rate(float frame_rate);

}  // namespace rizid
