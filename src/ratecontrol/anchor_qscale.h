#pragma once

#include "ratecontrol/rate_control.h"
#include "records/storable_picture.h"

namespace rizid {

// A picture's qscale follows its complexity to the power of one minus this.
inline constexpr float kComplexityCompression = 0.6f;

// The qscale of a P or I picture, from its `frame_cost` and `vbv_fill_at_start`. Also sets its
// `planned_bits`. The caller holds the lock.
double rate_control_estimate_qscale(RateControl& control, StorablePicture& picture);

}  // namespace rizid
