/*
 * Runs each transform and quantisation driver on random TUs and compares its levels,
 * reconstruction, level sum and distortion with the scalar chain. For a given QP, slice type and
 * set of tables, check() builds one input from a seed, codes it with the driver and with
 * code_plainly(), and returns whether the driver found levels. The test uses that answer to steer
 * the next amplitude. The tables and the QP must be set before a check, since code_plainly() reads
 * them from the shared `params` and `context`.
 */
#include "transform/tu_residual.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "kernels/distortion.h"
#include "transform/quant.h"
#include "transform/quant_setup.h"
#include "transform/scalar_forms.h"
#include "transform/test_blocks.h"
#include "transform/whole_transforms.h"

namespace rizid::test {
namespace {

struct Driver {
  const char* name;
  TuResult (*code)(CtuCodingContext&, const TuBlocks&, int);
  // These choose the QP, tables, matrix and folds of the scalar side, so they must agree with the
  // function in `code`.
  bool luma, intra, fast;
};

constexpr Driver kDrivers[] = {
    {"luma_intra", transform_quant_tu_luma_intra, true, true, false},
    {"luma_inter", transform_quant_tu_luma_inter, true, false, false},
    {"chroma_intra", transform_quant_tu_chroma_intra, false, true, false},
    {"chroma_inter", transform_quant_tu_chroma_inter, false, false, false},
    {"luma_intra_fast", transform_quant_tu_luma_intra_fast, true, true, true},
    {"luma_inter_fast", transform_quant_tu_luma_inter_fast, true, false, true},
    {"chroma_intra_fast", transform_quant_tu_chroma_intra_fast, false, true, true},
    {"chroma_inter_fast", transform_quant_tu_chroma_inter_fast, false, false, true},
};

template <int N>
struct Outcome {
  Canvas<uint8_t, N> reconstruction;
  Canvas<int16_t, N> levels;

  // The views point into this object, which has to outlive them.
  TuBlocks blocks(const ResidualInput<N>& input) {
    return {input.source.view(), input.prediction.view(), reconstruction.view(), levels.view()};
  }
};

class TuDriver : public testing::TestWithParam<Driver> {
 protected:
  template <int N>
  const scalar::Matrix<N>& matrix() const {
    // The flag has an effect at 4 x 4 alone; matrix_of() ignores it at other sizes.
    return matrix_of<N>(driver.luma && driver.intra);
  }

  template <int N>
  uint32_t code_plainly(const TuBlocks& blocks, bool fast) const {
    const int qp = driver.luma ? context->qp : context->chroma_qp;
    const QuantTables& tables = params->quant_tables;
    // The remainder of the QP picks the scales, and code_tu() applies the quotient: QP 27 takes
    // entry 3 and a shift of 4.
    return scalar::code_tu<N>(matrix<N>(), blocks,
                              {(driver.intra ? tables.intra : tables.inter)[qp % 6], qp,
                               slice.type == SliceType::kI, fast ? scalar::fast_folds(N) : 0});
  }

  // Returns the coded block flag.
  template <int N>
  bool check(unsigned shape_seed, double amplitude) {
    SCOPED_TRACE(testing::Message() << "size " << N << ", QP " << context->qp << ", seed "
                                    << shape_seed << ", amplitude " << amplitude);
    std::mt19937 random(shape_seed);
    const auto input = random_residual<N>(random, matrix<N>(), amplitude);
    Outcome<N> expected, actual;
    const TuResult result = driver.code(*context, actual.blocks(input), log2_of(N));
    EXPECT_EQ(result.level_sum, code_plainly<N>(expected.blocks(input), driver.fast));
    EXPECT_EQ(actual.reconstruction.elements, expected.reconstruction.elements);
    EXPECT_EQ(result.distortion,
              ssd_wxh(input.source.view(), expected.reconstruction.view(), N, N));
    if (!result.cbf()) clear_levels<N>(actual.levels.view());  // which need not have been written
    EXPECT_EQ(actual.levels.elements, expected.levels.elements);

    // Below an amplitude of 48 the shapes of random_residual() stay within 48 * 1.25 = 60. The
    // first pass then reaches at most 128 * 60 = 7680, and two folds bring that to 30720, still
    // under 32767, so the fast form has nothing to saturate.
    if (!driver.fast || N < 16 || amplitude < 48) {
      EXPECT_TRUE(result.exact);
    } else if (result.exact) {
      // A fast result that claims to be exact must equal the scalar chain without folds, which
      // overwrites `expected` here.
      code_plainly<N>(expected.blocks(input), false);
      EXPECT_EQ(actual.levels.elements, expected.levels.elements);
    }
    return result.cbf();
  }

  const Driver driver = GetParam();
  std::unique_ptr<EncoderParams> params = std::make_unique<EncoderParams>();
  std::unique_ptr<CtuCodingContext> context = std::make_unique<CtuCodingContext>();
  SliceState slice;
};

// The shortcuts for TUs with few or no levels are closest to being wrong where the first level
// appears, so each shape is bisected down to that amplitude.
TEST_P(TuDriver, MatchesTheScalarChainAtEveryQp) {
  std::mt19937 random(5);
  context->bind(*params, slice);
  for (const bool scaling_lists : {false, true}) {
    quant_init_tables(params->quant_tables, scaling_lists);
    for (int trial = 0; trial < 3 * 52 && !HasFailure(); ++trial) {
      // Trials 0 to 155 cover three slice types with QPs 0 to 51 each: trial 60 is type 1 at QP 8.
      slice.type = static_cast<SliceType>(trial / 52);
      quant_set_qp(*context, trial % 52);
      for_each_tu_size([&](auto size) {
        constexpr int N = decltype(size)::value;
        if (N == 32 && !driver.luma) return;
        const auto seed = static_cast<unsigned>(random());
        check<N>(seed, random_in(random, 0, 300));
        // The bisection is logarithmic: its first amplitude is sqrt(0.05 * 255), about 3.6, and
        // after 11 steps the bounds are within half a percent of each other. Reusing the seed
        // keeps the shape and its noise while the amplitude changes.
        double empty = 0.05, coded = 255;
        for (int step = 0; step < 11; ++step) {
          const double amplitude = std::sqrt(empty * coded);
          (check<N>(seed, amplitude) ? coded : empty) = amplitude;
        }
      });
    }
  }
}

INSTANTIATE_TEST_SUITE_P(All, TuDriver, testing::ValuesIn(kDrivers),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rizid::test
