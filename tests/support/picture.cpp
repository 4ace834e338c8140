/*
 * Stores 4:2:0 pictures in one block of samples, copies them between layouts of different stride,
 * and locates the first difference between two.
 */
#include "support/picture.h"

#include <algorithm>
#include <array>
#include <sstream>

namespace rizid::test {

// 4 x 2 takes 12 samples: 8 of luma and 2 for each chroma plane. `samples` is sized from the
// members before it, so it must stay declared after them.
Picture::Picture(int picture_width, int picture_height)
    : width(picture_width), height(picture_height), samples(size_t(width) * height * 3 / 2) {}

Picture::Picture(const ConstYuv& source, int picture_width, int picture_height)
    : Picture(picture_width, picture_height) {
  copy_picture(planes(), source, width, height);
}

void copy_picture(const Yuv& target, const ConstYuv& source, int width, int height) {
  for (const Component c : kComponents) {
    // Going row by row lets the strides differ and leaves any padding alone.
    for (int y = 0; y < height >> subsampling(c); ++y) {
      std::copy_n(source[c].row(y), width >> subsampling(c), target[c].row(y));
    }
  }
}

Fault compare_pictures(const Picture& encoded, const Picture& decoded) {
  constexpr std::array kPlaneNames = {"luma", "Cb", "Cr"};
  std::ostringstream text;
  // This has to come first, because std::mismatch below stops only at the end of `encoded` and
  // would run past a smaller `decoded`.
  if (encoded.width != decoded.width || encoded.height != decoded.height) {
    text << encoded.width << " x " << encoded.height << " was decoded as " << decoded.width << " x "
         << decoded.height;
    return text.str();
  }
  const auto [ours, theirs] =
      std::mismatch(encoded.samples.begin(), encoded.samples.end(), decoded.samples.begin());
  if (ours == encoded.samples.end()) return {};

  const ConstYuv planes = encoded.planes();
  // The planes follow each other in memory, so the address tells the plane. At 4 x 2, sample 9 is
  // the second of Cb, at (1, 0).
  const Component c = &*ours < planes[kCb].data ? kLuma : &*ours < planes[kCr].data ? kCb : kCr;
  const ptrdiff_t offset = &*ours - planes[c].data;
  text << kPlaneNames[c] << " at (" << offset % planes[c].stride << ", "
       << offset / planes[c].stride << ") is " << int{*ours} << " in the encoder and "
       << int{*theirs} << " in the decoder";
  return text.str();
}

}  // namespace rizid::test
