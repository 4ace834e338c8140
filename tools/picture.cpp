/*
 * Holds the planes of a picture in one block and spreads rows that were read without gaps to the
 * encoder's stride. Call unpack_and_pad once per filling: a second call would take spread rows for
 * packed ones.
 */
#include "picture.h"

#include <algorithm>
#include <cstring>

namespace rizid::host {

void Plane::unpack_and_pad() const {
  const auto row = [this](size_t y) { return samples + y * aligned.width; };
  if (visible.width < aligned.width) {
    for (size_t y = visible.height; y-- > 0;) {  // upwards, so that no packed row is overwritten
      // Source and target can overlap: with widths 6 and 8, row 1 moves from bytes 6-11 to 8-13.
      std::memmove(row(y), samples + y * visible.width, visible.width);
      std::fill(row(y) + visible.width, row(y + 1), row(y)[visible.width - 1]);
    }
  }
  for (size_t y = visible.height; y < aligned.height; ++y) {
    std::memcpy(row(y), row(y - 1), aligned.width);
  }
}

// An aligned size of 16 x 16 takes 256 + 64 + 64 = 384 bytes. Both sides must be even, because
// chroma() rounds up.
Picture::Picture(Size visible, Size aligned)
    : visible_(visible), aligned_(aligned), samples_(aligned.area() * 3 / 2) {}

std::array<Plane, 3> Picture::planes() {
  uint8_t* const luma = samples_.data();
  uint8_t* const cb = luma + aligned_.area();
  uint8_t* const cr = cb + aligned_.chroma().area();
  return {{{luma, visible_, aligned_},
           {cb, visible_.chroma(), aligned_.chroma()},
           {cr, visible_.chroma(), aligned_.chroma()}}};
}

}  // namespace rizid::host
