#include "encoder/reference_padding.h"

#include <gtest/gtest.h>

#include "analysis/picture_fixture.h"

namespace rizid {
namespace {

// Whatever a block can reach must be what a decoder derives from its clamped coordinates, also
// where the coded picture is smaller than the aligned one, and whether one thread pads the rows
// from the top or each row builds its planes apart from the others. Pictures of noise, and of flat
// areas with lone samples, where the passes write whole flat tiles without filtering them, with
// sixteen planes or four.
TEST(ReferencePadding, EverySampleInReachIsTheDecoders) {
  constexpr int kTaps[4][8] = {{0, 0, 0, 64, 0, 0, 0, 0},
                               {-1, 4, -10, 58, 17, -5, 1, 0},
                               {-1, 4, -11, 40, 40, -11, 4, -1},
                               {0, 1, -5, 17, 58, -10, 4, -1}};
  for (const auto& [size, rows_apart] :
       {std::pair{Position{8, 8}, false}, std::pair{Position{72, 136}, false},
        std::pair{Position{64, 128}, false}, std::pair{Position{72, 136}, true},
        std::pair{Position{64, 200}, true}}) {
    for (const auto& [flat_areas, all_planes] :
         {std::pair{false, true}, std::pair{true, true}, std::pair{true, false}}) {
      SCOPED_TRACE(testing::Message()
                   << size.x << "x" << size.y << ", rows apart " << rows_apart << ", flat areas "
                   << flat_areas << ", sixteen planes " << all_planes);
      PictureFixture fixture(SliceType::kP, size.x, size.y, all_planes);
      const auto noise = [flat_areas = flat_areas](int x, int y) {
        const uint32_t hash = (x * 7919u + y * y * 104729u) * 2654435761u;
        if (flat_areas && hash % 211 != 0) return uint8_t(40 + 60 * ((x / 40 + y / 24) % 3));
        return uint8_t(hash >> 24);
      };
      fixture.paint_reference(0, noise, rows_apart);
      EXPECT_EQ(fixture.reference_frame(0).reconstructed_line.position(), Frame::kAllLines);

      const StorablePicture& picture = fixture.reference(0);
      for (int y = -kPhasePlaneReach; y < picture.height + kPhasePlaneReach; ++y) {
        for (int x = -kPhasePlaneReach; x < picture.width + kPhasePlaneReach; ++x) {
          const int phase = (x + 5 * y) & (all_planes ? 15 : 3);
          int sum = 0;
          for (int i = 0; i < 64; ++i) {
            sum += kTaps[phase % 4][i % 8] * kTaps[phase / 4][i / 8] *
                   noise(std::clamp(x + i % 8 - 3, 0, size.x - 1),
                         std::clamp(y + i / 8 - 3, 0, size.y - 1));
          }
          ASSERT_EQ(picture.phase_planes[phase](x, y), std::clamp((sum + 2048) >> 12, 0, 255))
              << "phase " << phase << " at " << x << ", " << y;
        }
      }
      for (int y = -kChromaMargin; y < picture.height / 2 + kChromaMargin; ++y) {
        for (int x = -kChromaMargin; x < picture.width / 2 + kChromaMargin; ++x) {
          ASSERT_EQ(picture.padded_chroma[1](x, y),
                    noise(std::clamp(2 * x, 0, size.x - 2), std::clamp(2 * y, 0, size.y - 2)));
        }
      }
    }
  }
}

}  // namespace
}  // namespace rizid
