#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/plane.h"

namespace rizid::test {

// What a check found, in words; empty when all is well.
using Fault = std::optional<std::string>;

// A 4:2:0 picture of even size that owns its samples.
struct Picture {
  Picture() = default;
  Picture(int picture_width, int picture_height);
  Picture(const ConstYuv& source, int picture_width, int picture_height);

  Yuv planes() { return Yuv::packed(samples.data(), width, height); }
  ConstYuv planes() const { return ConstYuv::packed(samples.data(), width, height); }

  int width = 0;
  int height = 0;
  std::vector<uint8_t> samples;
};

void copy_picture(const Yuv& target, const ConstYuv& source, int width, int height);

// Names the first plane and position at which the two differ.
Fault compare_pictures(const Picture& encoded, const Picture& decoded);

}  // namespace rizid::test
