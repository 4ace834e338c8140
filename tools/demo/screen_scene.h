// A desktop as a screen recording shows it: windows of text that scroll in several sizes, open and
// are dragged about by a pointer, over flat areas. It uses integers only, so it is the same clip on
// every machine.
#pragma once

#include <cstdint>
#include <string>

namespace rizid::demo {

struct ScreenClip {
  int width;
  int height;
  uint32_t seed;  // chooses the words
};

// Writes picture `frame` in the layout of a Y4M frame: 8-bit Y, then Cb and Cr at half the width
// and height, rounded up. The first 150 pictures hold the whole script; later ones go on scrolling.
void draw_screen(const ScreenClip& clip, int frame, std::string& samples);

}  // namespace rizid::demo
