// Generated video. Integer arithmetic only, so that it is the same on every machine.
#pragma once

#include <iosfwd>

#include "records/geometry.h"
#include "support/picture.h"

namespace rizid::test {

enum class Pattern {
  kScene,          // patches of everything below, which move, fade and change on their own
  kTexture,        // soft detail that follows the pan
  kRamp,           // dark to light along the pan, which a search can follow a long way
  kFlat,           // one colour
  kStripes,        // edges in all directions, new in every picture
  kNoise,          // over the whole range of samples
  kBlackAndWhite,  // the largest residuals there are
  kBursts,         // texture with flat bands, and now and then far more noise than planned for
  kChromaBursts,   // stripes in luma, and such bursts in chroma alone
};

struct Content {
  Pattern pattern = Pattern::kScene;
  Position pan{5, -3};  // of the camera, in quarter samples per picture
};

std::ostream& operator<<(std::ostream& out, const Content& content);

// Draws picture `number` of the video over all of `picture`.
void draw_content(const Content& content, int number, Picture& picture);

}  // namespace rizid::test
