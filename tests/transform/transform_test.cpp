/*
 * Checks the SSE2 transforms against the scalar forms, bit for bit, on random input from fixed
 * seeds, so that a failure repeats. The matrices are compared with literal rows and with cosines,
 * because both sides of the other comparisons use them. The forward test compares whole
 * coefficient blocks; the inverse test compares whole canvases, borders included, so a stray write
 * into a border fails too. A separate test pins down the DC values at which the fast second pass
 * saturates.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <span>

#include "transform/scalar_forms.h"
#include "transform/test_blocks.h"
#include "transform/whole_transforms.h"

namespace rizid::test {
namespace {

// The scalar forms share the matrices with the code, so these are checked by other means.
TEST(TransformMatrix, IsTheStandards) {
  EXPECT_THAT(scalar::kDct<4>[1], testing::ElementsAre(83, 36, -36, -83));
  EXPECT_THAT(scalar::kDct<8>[3], testing::ElementsAre(75, -18, -89, -50, 50, 89, 18, -75));
  EXPECT_THAT(std::span(scalar::kDct<16>[5]).first(8),
              testing::ElementsAre(80, 9, -70, -87, -25, 57, 90, 43));
  EXPECT_THAT(
      std::span(scalar::kDct<32>[31]).first(16),
      testing::ElementsAre(4, -13, 22, -31, 38, -46, 54, -61, 67, -73, 78, -82, 85, -88, 90, -90));
  // Row 0 is left out, as its constant 64 lacks the factor sqrt(2) of the other rows.
  for (int k = 1; k < 32; ++k) {
    for (int n = 0; n < 32; ++n) {
      const double cosine = std::cos(k * (2 * n + 1) * std::numbers::pi / 64);
      ASSERT_NEAR(scalar::kDct<32>[k][n], 64 * std::numbers::sqrt2 * cosine, 1.5) << k << ' ' << n;
    }
  }
}

TEST(ForwardTransform, MatchesTheScalarFormAtEveryAmplitude) {
  std::mt19937 random(1);
  for_each_tu_size([&](auto size) {
    constexpr int N = decltype(size)::value;
    for (int trial = 0; trial < 3000; ++trial) {
      const bool dst = random() % 2, fast = random() % 2;
      const auto& matrix = matrix_of<N>(dst);
      // Amplitudes run from 0 to 299.9. Beyond 255 the residual is clipped, which fills blocks
      // with extreme values.
      const auto input = random_residual<N>(random, matrix, trial / 10.0);
      const ConstPlane source = input.source.view(), prediction = input.prediction.view();
      scalar::Block<N> block;
      forward_transform<N>(block, source, prediction, dst,
                           fast ? SecondPass::kFast : SecondPass::kExact);
      const int folds = fast ? scalar::fast_folds(N) : 0;
      ASSERT_EQ(block, to_strips(scalar::forward<N>(matrix, source, prediction, folds)))
          << "size " << N << ", trial " << trial;
    }
  });
}

template <int N>
int dc_of_flat_residual(int residual, SecondPass second_pass) {
  std::mt19937 random(2);
  // The random numbers pick just the prediction, so the DC depends on the residual alone.
  const ResidualInput<N> input(random, [=](int, int) { return residual; });
  scalar::Block<N> block;
  forward_transform<N>(block, input.source.view(), input.prediction.view(), false, second_pass);
  return block[0];
}

TEST(ForwardTransform, OnlyTheFastSecondPassSaturates) {
  struct Case {
    int residual, exact, fast16, fast32;
  };
  // For 255, the first pass gives 32640. One fold saturates 65280 to 32767, and 64 * 8 * 32767,
  // rounded and shifted by 10, is 16384; at 32 x 32 the shift is 11, which gives 8192. For 64, the
  // second fold at 32 x 32 reaches 32768, one past the limit, yet rounding still gives the exact
  // 8192.
  for (const Case& c : {Case{255, 32640, 16384, 8192}, Case{100, 12800, 12800, 8192},
                        Case{64, 8192, 8192, 8192}, Case{-129, -16512, -16384, -8192}}) {
    SCOPED_TRACE(c.residual);
    EXPECT_EQ(dc_of_flat_residual<16>(c.residual, SecondPass::kExact), c.exact);
    EXPECT_EQ(dc_of_flat_residual<32>(c.residual, SecondPass::kExact), c.exact);
    EXPECT_EQ(dc_of_flat_residual<16>(c.residual, SecondPass::kFast), c.fast16);
    EXPECT_EQ(dc_of_flat_residual<32>(c.residual, SecondPass::kFast), c.fast32);
  }
}

TEST(InverseTransform, MatchesTheScalarFormForEveryExtent) {
  std::mt19937 random(3);
  for_each_tu_size([&](auto size) {
    constexpr int N = decltype(size)::value;
    for (int trial = 0; trial < 1000; ++trial) {
      // Coefficients outside the extent are zero in `raster` but junk in the strips, so an inverse
      // that uses them can be told by its output.
      const Extent extent{4 * random_in(random, 1, N / 4), 4 * random_in(random, 1, N / 4)};
      const int amplitude = 1 << random_in(random, 2, 20);  // the largest ones saturate throughout
      scalar::Block<N> raster{};
      for (int v = 0; v < extent.rows; ++v) {
        for (int u = 0; u < extent.columns; ++u) {
          raster[v * N + u] = scalar::sat16(random_in(random, -amplitude, amplitude));
        }
      }
      const bool dst = random() % 2, in_place = random() % 2;
      const auto prediction = random_residual<N>(random, scalar::kDct<N>, 0).prediction;
      Canvas<uint8_t, N> expected, actual;
      // The whole canvas is copied. Its border has the same fill as that of `expected`, so the
      // comparison below holds in both cases.
      if (in_place) actual = prediction;
      scalar::inverse<N>(matrix_of<N>(dst), expected.view(), prediction.view(), raster);
      inverse_transform<N>(actual.view(), (in_place ? actual : prediction).view(),
                           to_strips(raster, extent), dst, extent);
      ASSERT_EQ(actual.elements, expected.elements) << "size " << N << ", trial " << trial;
    }
  });
}

}  // namespace
}  // namespace rizid::test
