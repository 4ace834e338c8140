#pragma once

#include <cstdint>

#include "records/plane.h"

namespace rizid {

// The sum of the best intra SATDs of the 8x8 blocks in a square of the padded half-resolution
// luma. Each is predicted from the source samples around it.
uint32_t intra_analysis_lowres_cost(ConstPlane block, int size);

}  // namespace rizid
