// The inverse DCT (8.6.4.2) of N x N coefficients, N being 8, 16 or 32, added to the prediction.
// The reconstruction may be the prediction itself.
#pragma once

#include <cstdint>

#include "records/plane.h"
#include "transform/coefficient_block.h"

namespace rizid {

// `extent` is not empty.
template <int N>
void idct(Plane reconstruction, ConstPlane prediction, const int16_t* coefficients, Extent extent);

// For a block whose only coefficient is the DC.
template <int N>
void idct_dc(Plane reconstruction, ConstPlane prediction, int dc);

}  // namespace rizid
