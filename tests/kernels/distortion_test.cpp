/*
 * Holds the SAD, SSD, SATD and variance kernels to plain scalar forms over many block sizes and
 * pairs of sample patterns. A few results worked out by hand fix the scale, which a comparison of
 * two forms with the same mistake would miss. The death tests cover sizes that the kernels do not
 * serve and depend on assertions being compiled in.
 */
#include "kernels/distortion.h"

#include <vector>

#include "kernels/scalar_kernels.h"
#include "kernels/test_blocks.h"

namespace rizid::test {
namespace {

// Calls check(a, b, w, h) for every pair of patterns at every width and the given heights.
template <class Check>
void for_each_block_pair(std::initializer_list<int> heights, Check check) {
  for (int w : kLumaSizes) {
    for (int h : heights) {
      for (Pattern first : kPatterns) {
        for (Pattern second : kPatterns) {
          SCOPED_TRACE(testing::Message() << w << "x" << h << ", " << first << ", " << second);
          // Both blocks are temporaries that last until check returns, so check must not keep
          // their views.
          check(Block<uint8_t>(w, h, first).view(), Block<uint8_t>(w, h, second).view(), w, h);
        }
      }
    }
  }
}

TEST(Distortion, SadAndSsdMatchScalarForms) {
  for_each_block_pair({0, 2, 4, 6, 16, 64}, [](ConstPlane a, ConstPlane b, int w, int h) {
    EXPECT_EQ(sad_wxh(a, b, w, h), scalar::sad(a, b, w, h));
    EXPECT_EQ(ssd_wxh(a, b, w, h), scalar::ssd(a, b, w, h));
    Block<uint8_t> source(w, h, Pattern::kRandom);
    EXPECT_EQ(sad_of_average(source.view(), a, b, w, h),
              scalar::sad_of_average(source.view(), a, b, w, h));
  });
}

TEST(Distortion, SadOfSeveralCandidatesKeepsTheirOrder) {
  for (int w : kLumaSizes) {
    for (int h : {2, 4, 6, 64}) {
      // Two samples larger each way, so that the candidate at (2, 2) still lies inside. The four
      // offsets differ, which lets swapped results show.
      Block<uint8_t> source(w, h, Pattern::kRandomExtremes), area(w + 2, h + 2, Pattern::kRandom);
      const ConstPlane r = area.view();
      const std::array candidates = {&r(1, 0), &r(0, 1), &r(2, 2), &r(0, 0)};
      const auto sad = [&](int i) {
        return scalar::sad(source.view(), {candidates[i], r.stride}, w, h);
      };
      EXPECT_EQ(sad_x4(source.view(), candidates, r.stride, w, h),
                (std::array{sad(0), sad(1), sad(2), sad(3)}));
      EXPECT_EQ(
          sad_x3(source.view(), {candidates[0], candidates[1], candidates[2]}, r.stride, w, h),
          (std::array{sad(0), sad(1), sad(2)}));
    }
  }
}

// Without assertions the kernels would read a row too far or leave one out, or the dispatchers
// would call a null kernel.
TEST(DistortionDeathTest, OddHeightsAndUnservedWidthsStop) {
#ifdef NDEBUG
  GTEST_SKIP() << "needs assertions";
#endif
  // Wider than the largest width tried below, 65, so that a kernel without its assertion would not
  // die from leaving the block instead.
  Block<uint8_t> a(66, 4, Pattern::kRandom), b(66, 4, Pattern::kRandom);
  const std::array<const uint8_t*, 4> candidates = {b.view().data, b.view().data, b.view().data,
                                                    b.view().data};
  const auto expect_death = [&](int w, int h) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    EXPECT_DEATH(sad_wxh(a.view(), b.view(), w, h), "");
    EXPECT_DEATH(ssd_wxh(a.view(), b.view(), w, h), "");
    EXPECT_DEATH(sad_of_average(a.view(), b.view(), b.view(), w, h), "");
    EXPECT_DEATH(sad_x4(a.view(), candidates, b.view().stride, w, h), "");
  };
  for (int w : kLumaSizes) expect_death(w, 3);
  for (int w : {0, 2, 6, 20, 65}) expect_death(w, 4);
  // SATD is built from 4x4 transforms, so a width of 6 or a height of 2 has no whole number of
  // them.
  EXPECT_DEATH(satd_wxh(a.view(), b.view(), 6, 4), "");
  EXPECT_DEATH(satd_wxh(a.view(), b.view(), 8, 2), "");
}

TEST(Distortion, SatdMatchesScalarForm) {
  const std::array square_kernels = {std::pair{4, &satd_4x4}, std::pair{8, &satd_8x8},
                                     std::pair{16, &satd_16x16}, std::pair{32, &satd_32x32}};
  for_each_block_pair({0, 4, 8, 12, 16, 32, 64}, [&](ConstPlane a, ConstPlane b, int w, int h) {
    const uint32_t expected = scalar::satd(a, b, w, h);
    EXPECT_EQ(satd_wxh(a, b, w, h), expected);
    for (const auto& [size, kernel] : square_kernels) {
      if (w != size || h != size) continue;
      EXPECT_EQ(kernel(a, b), expected);
    }
    // The bitwise or tests both sizes at once: 8 | 12 = 12 is no multiple of 8. The return leaves
    // just this block pair.
    if ((w | h) % 8 != 0) return;
    // The source's part of each 8x8 block, measured against b block by block and all at once.
    constexpr int kSourceStride = 8;
    // Room for the 8 by 8 blocks of a 64x64 area; smaller areas fill the top left part and keep
    // the stride.
    std::vector<SatdSource8x8> sources(kSourceStride * 8);
    for (int y = 0; y < h / 8; ++y) {
      for (int x = 0; x < w / 8; ++x) {
        const SatdSource8x8 source(a.at(8 * x, 8 * y));
        EXPECT_EQ(source.satd(b.at(8 * x, 8 * y)),
                  satd_8x8(a.at(8 * x, 8 * y), b.at(8 * x, 8 * y)));
        sources[y * kSourceStride + x] = source;
      }
    }
    constexpr int kStride = 9;  // a column to spare, which must stay as it is
    // Filled with 7 so that a write outside the block shows. At a width of 64, columns 0 to 7 are
    // written and column 8 keeps its 7.
    std::vector<uint32_t> blocks(kStride * 8, 7);
    EXPECT_EQ(satd_by_8x8(sources.data(), kSourceStride, b, w, h, blocks.data(), kStride),
              expected);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 9; ++x) {
        const bool inside = x < w / 8 && y < h / 8;
        EXPECT_EQ(blocks[y * kStride + x],
                  inside ? scalar::satd(a.at(8 * x, 8 * y), b.at(8 * x, 8 * y), 8, 8) : 7u);
      }
    }
  });
}

TEST(Distortion, SatdIsHalfTheSumOver4x4Transforms) {
  Block<uint8_t> zero(8, 8, Pattern::kLowest), impulse(8, 8, Pattern::kLowest);
  // A single 1 turns into 16 coefficients of 1 or -1 in its 4x4 transform, whose half sum is 8.
  // For the flat difference of 255, each 4x4 transform has one coefficient of 16 * 255 = 4080;
  // half of that, four times, is 8160.
  impulse.view()(5, 2) = 1;
  EXPECT_EQ(satd_8x8(impulse.view(), zero.view()), 8u);
  EXPECT_EQ(satd_8x8(Block<uint8_t>(8, 8, Pattern::kHighest).view(), zero.view()), 8160u);
}

TEST(Distortion, VarianceMatchesScalarForm) {
  for (Pattern pattern : kPatterns) {
    Block<uint8_t> small(8, 8, pattern), large(16, 16, pattern);
    EXPECT_EQ(variance_8x8(small.view()), scalar::variance(small.view(), 8)) << pattern;
    EXPECT_EQ(variance_16x16(large.view()), scalar::variance(large.view(), 16)) << pattern;
  }
  // Half the samples are 0 and half 255, so each is 127.5 from the mean, and 127.5 squared is
  // 16256.25.
  EXPECT_EQ(variance_8x8(Block<uint8_t>(8, 8, Pattern::kCheckerboard).view()), 16256.25f);
}

}  // namespace
}  // namespace rizid::test
