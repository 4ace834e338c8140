// Reading blocks of a reference picture at quarter-sample positions.
#pragma once

#include <cstdint>

#include "records/geometry.h"
#include "records/motion.h"
#include "records/storable_picture.h"

namespace rizid {

// Room for the largest prediction block.
template <class T>
struct BlockBuffer {
  alignas(64) T samples[kMaxCtuSize * kMaxCtuSize];

  PlaneView<T> view() { return {samples, kMaxCtuSize}; }
};

// Where a block is read in a reference picture.
struct ReferencePosition {
  int x;  // full samples
  int y;
  int fx;  // quarter samples
  int fy;

  static ReferencePosition of(const Rect& block, Mv mv) {
    return {block.x + (mv.x >> 2), block.y + (mv.y >> 2), mv.x & 3, mv.y & 3};
  }
  int phase() const { return 4 * fy + fx; }
};

// Interpolates from plane 0 what the block's phase plane would hold.
void interpolate_luma_block(Plane to, const StorablePicture& reference, ReferencePosition at,
                            int width, int height);

// The 8-bit luma prediction of a block: a view of its phase plane or, if the picture keeps no such
// plane, of `spare`, into which it is interpolated.
inline ConstPlane luma_reference_block(const StorablePicture& reference, ReferencePosition at,
                                       int width, int height, Plane spare) {
  if (at.phase() < reference.phase_planes.count()) {
    return reference.phase_planes[at.phase()].at(at.x, at.y);
  }
  interpolate_luma_block(spare, reference, at, width, height);
  return spare;
}

}  // namespace rizid
