// A picture in the state in which the loop filters find it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>

#include "records/frame_context.h"

namespace rizid {

// second_slice_row counts CTU rows: {104, 136, 6, 1, false} starts its second slice at luma row 64
// and forbids filtering over that border. With one slice, across_slices makes no difference to
// can_reach.
struct PictureLayout {
  int width;
  int height;
  int log2_ctu;
  int second_slice_row = 0;  // 0: one slice
  bool across_slices = true;
};

// Every CTU size; pictures narrower than a vector, cut inside a CTU, and filling their buffers.
inline constexpr PictureLayout kPictureLayouts[] = {{8, 8, 4},
                                                    {24, 40, 4},
                                                    {32, 16, 5},
                                                    {40, 72, 4, 2},
                                                    {64, 64, 6},
                                                    {136, 72, 6},
                                                    {128, 128, 5, 2},
                                                    {104, 136, 6, 1, false},
                                                    {64, 64, 4, 3, false}};

// Members are initialised in the order of their declaration, and later ones build on earlier ones:
// params on layout, picture and frame on params. frame.picture points at what picture owns. The
// same layout and seed repeat the same random draws, so a failure can be reproduced.
class TestPicture {
 public:
  explicit TestPicture(const PictureLayout& picture_layout, unsigned seed = 1)
      : layout(picture_layout),
        params(make_params(layout)),
        picture(alloc_storable_picture(*params)),
        frame(*params),
        random_(seed) {
    frame.picture = picture.get();
    frame.slice.flags.sao_luma = frame.slice.flags.sao_chroma = true;
    frame.slice.flags.loop_filter_across_slices = layout.across_slices;
    for (CtuRecord& ctu : frame.ctus) {
      // The motion field is addressed in units of 4 luma samples: the CTU at (64, 32) starts at
      // entry (16, 8).
      ctu.motion = picture->motion().at(ctu.origin.x / 4, ctu.origin.y / 4);
    }
  }

  // Both ends are included: random(-1, 4) adds 0 to 5 to -1. high must not be less than low, or
  // the modulus is no longer a positive count.
  int random(int low, int high) { return low + static_cast<int>(random_() % (high - low + 1)); }

  // Calls visit(component, x, y) for the whole of the buffers, also outside the coded picture.
  template <class Visit>
  void for_each_sample(Visit visit) const {
    for (const Component c : kComponents) {
      for (int y = 0; y < picture->height >> subsampling(c); ++y) {
        for (int x = 0; x < picture->width >> subsampling(c); ++x) visit(c, x, y);
      }
    }
  }

  void copy(const Yuv& to, const ConstYuv& from) const {
    for_each_sample([&](Component c, int x, int y) { to[c](x, y) = from[c](x, y); });
  }

  // Blocks that are flat, grainy or pure noise, mostly close to `level`.
  void fill_with_blocks(const Yuv& planes, int level) {
    for_each_sample([&](Component c, int x, int y) {
      // Acts at the top left corner of each 8 x 4 block and writes its 32 samples from there, so
      // plane sizes have to be multiples of 8 and 4.
      if (x % 8 != 0 || y % 4 != 0) return;
      constexpr int kSteps[] = {1, 4, 12, 80};
      constexpr int kGrains[] = {0, 0, 1, 1, 2, 5, 255};
      const int step = kSteps[random(0, 3)];
      const int grain = kGrains[random(0, 6)];
      // The mean may leave the sample range; clipping after the grain is added then produces runs
      // of 0 or 255.
      const int mean = level + random(-step, step);
      for (int i = 0; i < 32; ++i) {
        planes[c](x + i % 8, y + i / 8) = clip_sample(mean + random(-grain, grain));
      }
    });
  }

  testing::AssertionResult same_samples(const ConstYuv& actual, const ConstYuv& expected) const {
    testing::AssertionResult result = testing::AssertionSuccess();
    for_each_sample([&](Component c, int x, int y) {
      // Keeps the first mismatch, as result is false from then on. The unary plus below prints a
      // sample as a number, not as a character.
      if (!result || actual[c](x, y) == expected[c](x, y)) return;
      result = testing::AssertionFailure()
               << layout.width << "x" << layout.height << ", plane " << c << " at " << x << "," << y
               << ": " << +actual[c](x, y) << " instead of " << +expected[c](x, y);
    });
    return result;
  }

  // Whether a filter at luma position `from` may use the sample at `to`.
  bool can_reach(Position from, Position to) const {
    // With {64, 64, 4, 3, false} this is 48, so a filter at row 47 cannot use row 48. A single
    // slice gives 0, which puts both positions on the same side.
    const int slice_top = layout.second_slice_row << layout.log2_ctu;
    return Rect{0, 0, layout.width, layout.height}.contains(to) &&
           (layout.across_slices || (from.y < slice_top) == (to.y < slice_top));
  }

  CtuRecord& ctu_at(Position at) {
    return frame.ctu(at.x >> layout.log2_ctu, at.y >> layout.log2_ctu);
  }

  static uint8_t clip_sample(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

  const PictureLayout layout;
  const std::unique_ptr<EncoderParams> params;
  const std::unique_ptr<StorablePicture> picture;
  FrameContext frame;

 private:
  static std::unique_ptr<EncoderParams> make_params(const PictureLayout& shape) {
    auto made = std::make_unique<EncoderParams>();
    made->config.width = made->sps.pic_width_in_luma_samples = shape.width;
    made->config.height = made->sps.pic_height_in_luma_samples = shape.height;
    made->config.sizes.log2_ctu = shape.log2_ctu;
    made->config.sao = true;
    // With one slice, entry 0 is written twice and ends as {0, ctu_rows()}. A second_slice_row of
    // 2 gives {0, 2} and {2, ctu_rows()}.
    made->slices[0] = {0, shape.second_slice_row};
    made->slice_count = shape.second_slice_row > 0 ? 2 : 1;
    made->slices[made->slice_count - 1] = {shape.second_slice_row, made->ctu_rows()};
    return made;
  }

  std::mt19937 random_;
};

}  // namespace rizid
