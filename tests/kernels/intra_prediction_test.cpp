/*
 * Compares the intra prediction kernels with scalar forms for each block size from 4 to 32 and
 * each pair of patterns in the top and left references. The angular SATD has no scalar partner
 * here: it is measured against itself under different limits. The references are pointers into the
 * middle of longer arrays, since prediction also reads samples before index 0.
 */
#include "kernels/intra_prediction.h"

#include <cstdint>

#include "kernels/intra_angles.h"
#include "kernels/intra_angular_satd.h"
#include "kernels/scalar_kernels.h"
#include "kernels/specialize.h"
#include "kernels/test_blocks.h"

namespace rizid::test {
namespace {

constexpr std::array kAngles = {-32, -26, -21, -17, -13, -9, -5, -2, 0,
                                2,   5,   9,   13,  17,  21, 26, 32};

// Calls check(top, left, size) for every size and every pair of patterns.
template <class Check>
void for_each_reference(Check check) {
  for (int size : {4, 8, 16, 32}) {
    for (Pattern top_pattern : kPatterns) {
      for (Pattern left_pattern : kPatterns) {
        SCOPED_TRACE(testing::Message() << size << ", " << top_pattern << ", " << left_pattern);
        // Index 0 lies 32 samples into the array, which leaves indices -32 to 79 valid.
        Block<uint8_t> top_array(32 + 80, 1, top_pattern), left_array(32 + 80, 1, left_pattern);
        uint8_t *top = &top_array.view()(32, 0), *left = &left_array.view()(32, 0);
        // Index -1 is the corner sample that both references share. With two values for it, a
        // kernel and its scalar form could differ just by reading different copies.
        left[-1] = top[-1];
        check(top, left, size);
      }
    }
  }
}

TEST(IntraPrediction, FlatAndAxisModesMatchScalarForms) {
  for_each_reference([](const uint8_t* top, const uint8_t* left, int n) {
    EXPECT_TRUE(writes_the_same(n, n, intra_pred_planar, scalar::intra_pred_planar, top, left, n));
    for (bool edges : {false, true}) {
      EXPECT_TRUE(writes_the_same(n, n, intra_pred_dc, scalar::intra_pred_dc, top, left, n, edges));
      EXPECT_TRUE(writes_the_same(n, n, intra_pred_vertical, scalar::intra_pred_vertical, top, left,
                                  n, edges));
      EXPECT_TRUE(writes_the_same(n, n, intra_pred_horizontal, scalar::intra_pred_horizontal, top,
                                  left, n, edges));
    }
  });
}

TEST(IntraPrediction, DiagonalsMatchScalarFormsAndKeepTheReferenceSamples) {
  for_each_reference([](uint8_t* top, const uint8_t* left, int n) {
    // This kernel gets a writable top row, so the samples from the corner up to index 79 are
    // compared with a copy afterwards. Those before the corner are left out of the comparison.
    const std::vector<uint8_t> before(top - 1, top + 80);
    EXPECT_TRUE(writes_the_same(n, n, intra_pred_diagonal_18, scalar::intra_pred_diagonal_18, top,
                                left, n));
    EXPECT_EQ(std::vector(top - 1, top + 80), before);

    // At angle 32 the prediction moves one whole sample per row, so the general scalar form serves
    // as the reference for this kernel.
    const auto angle_32 = [](Plane dst, const uint8_t* main, int size) {
      scalar::intra_pred_angular_ver(dst, main, size, 32);
    };
    EXPECT_TRUE(writes_the_same(n, n, intra_pred_diagonal_2_34, angle_32, top, n));
  });
}

TEST(IntraPrediction, AngularModesMatchScalarForms) {
  for_each_reference([](const uint8_t* top, const uint8_t* left, int n) {
    for (int angle : kAngles) {
      SCOPED_TRACE(angle);
      // The vertical modes read along the top reference, the horizontal ones along the left.
      EXPECT_TRUE(writes_the_same(n, n, intra_pred_angular_ver, scalar::intra_pred_angular_ver, top,
                                  n, angle));
      EXPECT_TRUE(writes_the_same(n, n, intra_pred_angular_hor, scalar::intra_pred_angular_hor,
                                  left, n, angle));
    }
  });
}

// A limit that no sum reaches must leave every sum whole, also past the signed 32-bit range.
TEST(AngularSatd, LimitsBeyondTheSignedRangeStopNothing) {
  for_each_reference([](const uint8_t* top, const uint8_t* left, int n) {
    // The block size is a template argument of AngularSatd, so the run-time n has to become a
    // constant first.
    specialize<4, 8, 16, 32>(n, [&](auto size) {
      Block<uint8_t> source(size, size, Pattern::kRandom);
      AngularSatd<size> satds(source.view());
      // Must come before measure, which predicts from these samples.
      satds.set_reference(top, left);
      for (int tilt = 1; tilt <= kDiagonalTilt; ++tilt) {
        const auto whole = satds.measure(tilt, INT32_MAX);
        // As signed 32-bit numbers these limits would be INT32_MIN and -1, below any sum, and a
        // signed comparison would stop at once.
        for (uint32_t limit : {uint32_t{1} << 31, UINT32_MAX}) {
          EXPECT_EQ(satds.measure(tilt, limit), whole) << "tilt " << tilt << ", limit " << limit;
        }
      }
    });
  });
}

}  // namespace
}  // namespace rizid::test
