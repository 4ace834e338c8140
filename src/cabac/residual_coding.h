#pragma once

#include "cabac/scan_order.h"
#include "records/plane.h"

namespace rizid {

// residual_coding() (7.3.8.11) of a TU with at least one level that is not zero, without sign
// hiding or transform skip. For BinWriter and BinCounter. Reads nothing outside the TU.
template <class Bins>
void code_residual_coding(Bins bins, ConstPlane16 levels, int log2_size, bool chroma, Scan scan);

}  // namespace rizid
