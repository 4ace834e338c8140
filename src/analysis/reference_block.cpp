/*
 * Interpolates a luma block in two steps, through 16-bit intermediate samples that are rounded to
 * 8 bits last; width and height may not exceed kMaxCtuSize.
 */
#include "analysis/reference_block.h"

#include "kernels/interpolation.h"

namespace rizid {

void interpolate_luma_block(Plane to, const StorablePicture& reference, ReferencePosition at,
                            int width, int height) {
  BlockBuffer<int16_t> intermediate;
  interp_luma_block(intermediate.view(), reference.phase_planes[0].at(at.x, at.y), at.fx, at.fy,
                    width, height);
  interp_round_16_to_8(to, intermediate.view(), width, height);
}

}  // namespace rizid
