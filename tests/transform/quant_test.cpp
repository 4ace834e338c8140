/*
 * Checks the quantiser's tables against known values, the state derived from a QP, and the fast
 * quantiser against its scalar form. The tables are indexed by QP modulo 6 and hold a pair of
 * scales for each coefficient of each TU size. The last test drives both forms with the same
 * random blocks, first to levels and then back.
 */
#include "transform/quant.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <tuple>
#include <utility>

#include "transform/quant_setup.h"
#include "transform/scalar_forms.h"
#include "transform/test_blocks.h"

namespace rizid::test {
namespace {

std::unique_ptr<QuantTables> make_tables(bool scaling_lists) {
  auto tables = std::make_unique<QuantTables>();
  quant_init_tables(*tables, scaling_lists);
  return tables;
}

// The scales of all TU sizes share one array: `offset` finds the start of a size, and the
// coefficients follow in raster order, so (7, 7) of an 8 x 8 block is 63 further on.
std::pair<int, int> scales_at(const QuantTables::Scales& scales, int size, int row, int column) {
  const int at = QuantTables::offset(log2_of(size)) + row * size + column;
  return {scales.quant[at], scales.dequant[at]};
}

TEST(QuantTables, AreFlatOrFollowTheDefaultLists) {
  const auto flat = make_tables(false), lists = make_tables(true);
  // Flat tables weigh each coefficient by 16, so the way back is 40 * 16 = 640.
  EXPECT_EQ(scales_at(flat->intra[0], 8, 7, 7), std::pair(26214, 640));
  EXPECT_EQ(scales_at(flat->inter[5], 32, 31, 31), std::pair(14564, 1152));
  // 4 x 4 blocks stay at weight 16 even with the lists: 51 * 16 = 816.
  EXPECT_EQ(scales_at(lists->intra[2], 4, 3, 3), std::pair(20560, 816));
  // The weight here is 115: 40 * 115 = 4600 on the way back, and 26214 * 16 / 115 = 3647 after
  // truncation.
  EXPECT_EQ(scales_at(lists->intra[0], 8, 7, 7), std::pair(3647, 4600));
  EXPECT_EQ(scales_at(lists->inter[0], 8, 7, 7), std::pair(4609, 3640));
  // Larger sizes repeat the entries of an 8 x 8 list. For 32 x 32 both coordinates are divided by
  // 4, so (28, 31) takes entry (7, 7), again 115.
  EXPECT_EQ(scales_at(lists->intra[5], 32, 28, 31), std::pair(2026, 8280));
  EXPECT_EQ(scales_at(lists->intra[4], 32, 27, 28), std::pair(2978, 88 * 64));
  // For 16 x 16 the divisor is 2: (1, 13) takes entry (0, 6), which is 20.
  EXPECT_EQ(scales_at(lists->inter[4], 16, 1, 13), std::pair(13107, 20 * 64));
  EXPECT_EQ(scales_at(lists->inter[3], 16, 0, 0), std::pair(18396, 912));
}

// The values are 0.57 * 2^((QP - 12) / 3) rounded to three decimals: QP 22 gives 5.745. The table
// goes on beyond the highest QP of 51.
TEST(QuantTables, LambdaFollowsTheQp) {
  for (const auto& [qp, lambda] : {std::pair{0, 0.036},
                                   {12, 0.57},
                                   {22, 5.745},
                                   {37, 183.848},
                                   {51, 4669.44},
                                   {53, 7412.274}}) {
    EXPECT_EQ(lambda_table[qp], lambda) << qp;
  }
}

// The tests change `params` or `slice`, bind the context to them and then set the QP, in that
// order.
class QpState : public testing::Test {
 protected:
  std::unique_ptr<EncoderParams> params = std::make_unique<EncoderParams>();
  std::unique_ptr<CtuCodingContext> context = std::make_unique<CtuCodingContext>();
  SliceState slice;
};

// The offset is added before the table is consulted. 35 gives 33, and from 43 on the result is 6
// lower. The sum is limited at both ends: 51 + 12 is cut to 57, which gives 51, and 0 - 12 ends at
// 0.
TEST_F(QpState, ChromaFollowsTheTableAndTheOffset) {
  for (const auto& [qp, offset, chroma_qp] : {std::tuple{29, 0, 29},
                                              {30, 0, 29},
                                              {35, 0, 33},
                                              {43, 0, 37},
                                              {44, 0, 38},
                                              {51, 0, 45},
                                              {51, 12, 51},
                                              {0, -12, 0},
                                              {30, -5, 25}}) {
    SCOPED_TRACE(testing::Message() << "QP " << qp << ", offset " << offset);
    params->pps.pps_cb_qp_offset = offset;
    context->bind(*params, slice);
    quant_set_qp(*context, qp);
    EXPECT_EQ(context->chroma_qp, chroma_qp);
    EXPECT_EQ(context->chroma_lambda, lambda_table[chroma_qp]);
  }
}

// The context is kept between the rounds and the QP stays at 0, so a shortcut that skips the work
// for an unchanged QP would keep the old lambda. The variance threshold must not move with the
// factor.
TEST_F(QpState, IsRecomputedForANewPictureAtTheSameQp) {
  for (const double factor : {0.5, 3.0}) {
    slice.lambda_factor = factor;
    context->bind(*params, slice);
    quant_set_qp(*context, 0);
    EXPECT_EQ(context->lambda, factor * 0.036);
    EXPECT_NEAR(context->variance_threshold, 5.692, 0.001);
  }
}

// Magnitudes at both ends of the range, around the dead zone and anywhere.
template <int N>
scalar::Block<N> random_coefficients(std::mt19937& random, int dead_zone) {
  const int limit = std::array{dead_zone, dead_zone + 1, 4 * dead_zone, 32767}[random() % 4];
  // Coefficients outside this top left rectangle stay within the dead zone, which varies the
  // extent that the fast form has to handle.
  const int columns = random_in(random, 1, N), rows = random_in(random, 1, N);
  scalar::Block<N> block;
  for (int i = 0; i < N * N; ++i) {
    const int largest = i % N < columns && i / N < rows ? limit : dead_zone;
    // Drawn from twice the range and then clamped, so about half of them sit exactly at plus or
    // minus the limit.
    block[i] = static_cast<int16_t>(
        std::clamp(random_in(random, -2 * largest, 2 * largest), -largest, largest));
  }
  return block;
}

TEST(Quantiser, MatchesTheScalarFormThereAndBack) {
  const std::array tables = {make_tables(false), make_tables(true)};
  // A fixed seed, so a failing trial can be repeated.
  std::mt19937 random(4);
  for_each_tu_size([&](auto size) {
    constexpr int N = decltype(size)::value;
    constexpr int kAt = QuantTables::offset(log2_of(N));
    // Each QP from 0 to 51 comes up 32 times per size.
    for (int trial = 0; trial < 52 * 32; ++trial) {
      SCOPED_TRACE(testing::Message() << "size " << N << ", trial " << trial);
      const int qp = trial % 52;
      const bool i_slice = random() % 2;
      // QP 37 uses the scales of 37 % 6 = 1; the other part, 37 / 6 = 6, goes to dequant below.
      const QuantTables::Scales& scales = tables[random() % 2]->intra[qp % 6];
      const QuantStep step = quant_step(N, qp, i_slice);
      auto raster = random_coefficients<N>(random, step.dead_zone);
      auto block = to_strips(raster);

      Canvas<int16_t, N> expected, actual;
      // The fast form works on this part of the block alone, so the levels are cleared beforehand
      // for the comparison of whole canvases.
      const Extent extent = significant_extent<N>(block.data(), N, step.dead_zone);
      clear_levels<N>(actual.view());
      ASSERT_EQ(quant<N>(block.data(), extent, actual.view(), &scales.quant[kAt], step),
                scalar::quant<N>(raster, expected.view(), &scales.quant[kAt], qp, i_slice));
      ASSERT_EQ(actual.elements, expected.elements);

      // Built anew from the raster, so that both ways back start from the same values, whatever
      // quant left in the block.
      block = to_strips(raster, extent);
      dequant<N>(block.data(), extent, &scales.dequant[kAt], qp / 6);
      scalar::dequant<N>(raster, &scales.dequant[kAt], qp);
      // Compared within the extent, the part that the fast form was given.
      ASSERT_EQ(block, to_strips(raster, extent));
    }
  });
}

}  // namespace
}  // namespace rizid::test
