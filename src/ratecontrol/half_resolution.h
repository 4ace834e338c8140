#pragma once

#include "records/storable_picture.h"

namespace rizid {

// Fills `half_resolution_luma`, margins included, from the picture's source luma.
void build_half_resolution_luma(StorablePicture& picture);

}  // namespace rizid
