// A picture in the layout that EncodeFrame reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace rizid::host {

struct Size {
  uint32_t width = 0;
  uint32_t height = 0;

  size_t area() const { return size_t{width} * height; }
  Size chroma() const { return {(width + 1) / 2, (height + 1) / 2}; }
  // 4:2:0 has no odd sizes: the encoder codes them one larger.
  Size coded() const { return {2 * chroma().width, 2 * chroma().height}; }
};

struct Plane {
  uint8_t* samples;
  Size visible;
  Size aligned;  // its width is the stride

  // Where a reader puts the visible rows, without gaps between them.
  std::span<uint8_t> packed_rows() const { return {samples, visible.area()}; }
  // Moves the packed rows to their places and fills the rest by repeating the edge samples, which
  // costs fewer bits than any other filling.
  void unpack_and_pad() const;
};

class Picture {
 public:
  // `aligned` comes from GetAlignedPictureSize.
  Picture(Size visible, Size aligned);

  // Y, Cb and Cr, one after the other in a single block.
  std::array<Plane, 3> planes();
  const uint8_t* data() const { return samples_.data(); }

 private:
  Size visible_;
  Size aligned_;
  std::vector<uint8_t> samples_;
};

}  // namespace rizid::host
