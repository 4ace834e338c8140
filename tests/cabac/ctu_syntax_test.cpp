/*
 * Checks that writing a CTU's quadtree and estimating its cost agree, and that the written bins
 * are the ones a decoder expects. encode_coding_quadtree() writes a CTU, while estimate_node()
 * walks the same recorded decisions and adds their cost to bits_q15; both adapt contexts, which
 * can then be compared. Params and slice type must be set before the RandomPicture is made from
 * them, after which a test may overwrite decisions and levels through ctu(). Further tests decode
 * the bytes bin by bin, or compare the cost of the luma alone.
 */
#include "cabac/ctu_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "cabac/context_index.h"
#include "cabac/random_picture.h"
#include "cabac/substream.h"

namespace rizid {
namespace {

class CtuSyntax : public testing::Test {
 protected:
  void set_picture(BlockSizes sizes, int width, int height) {
    params->config.sizes = sizes;
    params->sps.pic_width_in_luma_samples = width;
    params->sps.pic_height_in_luma_samples = height;
  }

  // Makes the picture one intra CU of 16x16, the smallest size, without a residual.
  CuDecision& single_cu(int log2_max_tu = 4) {
    // The CTU and the smallest CU are both 16x16, so the quadtree is a single node and no split
    // flag is coded.
    set_picture({4, 4, 2, log2_max_tu}, 16, 16);
    picture = std::make_unique<RandomPicture>(*params, slice, 1);
    return ctu().decision_at({}) = {.log2_size = 4, .intra = true};
  }

  CtuRecord& ctu() { return picture->ctu(0); }
  SyntaxContext context(int address = 0) { return {*params, slice, picture->ctu(address)}; }

  // Counts one quadtree node and those below it in the writer's order, so that the contexts adapt
  // in the same sequence. A node whose corner lies outside the coded picture costs nothing and
  // ends the recursion.
  void estimate_node(CabacCoder& estimator, int address, Position at, int depth) {
    const CtuRecord& record = picture->ctu(address);
    const int size = params->ctu_size() >> depth;
    const Rect coded{0, 0, params->coded_width(), params->coded_height()};
    if (!coded.contains(record.origin + at)) return;
    if (starts_quantisation_group(*params, depth)) estimator.cu_qp_delta_pending = true;
    // The map holds the final depth of the CU at this place: a stored 2 means that the nodes at
    // depths 0 and 1 both split.
    const bool split = record.cus[at].depth > depth;
    // A flag is counted only where there is a choice. A node that crosses the picture's edge has
    // to split, and one at the greatest depth cannot.
    if (coded.contains(record.origin + at + Position{size - 1, size - 1}) &&
        depth < params->config.sizes.max_cu_depth()) {
      estimate_split_cu_flag(estimator, record, at, depth, split);
    }
    if (!split) {
      return estimate_coding_unit(estimator, context(address), at, record.decision_at(at),
                                  record.levels.at(at.x, at.y));
    }
    for (int i = 0; i < 4; ++i) {
      estimate_node(estimator, address, at + z_order_position(i, size / 2), depth + 1);
    }
  }

  std::unique_ptr<EncoderParams> params = std::make_unique<EncoderParams>();
  SliceState slice;
  // Refers to params and slice, so it is declared after them and destroyed first.
  std::unique_ptr<RandomPicture> picture;
};

TEST_F(CtuSyntax, EstimatesFollowTheWriter) {
  params->sps.max_transform_hierarchy_depth_inter = 1;
  params->pps.diff_cu_qp_delta_depth = 1;
  slice.num_ref_idx_active = {1, 2};
  for (const BlockSizes sizes :
       {BlockSizes{6, 3, 2, 5}, {6, 4, 3, 4}, {5, 3, 2, 3}, {4, 3, 2, 2}}) {
    for (const SliceType type : {SliceType::kI, SliceType::kP, SliceType::kB}) {
      SCOPED_TRACE(testing::Message() << "log2 max TU " << sizes.log2_max_tu << ", slice type "
                                      << static_cast<int>(type));
      slice.type = type;
      // With CTUs of 64 this gives 4 by 3 of them, the last column 16 wide and the last row 48
      // high, so splits forced by the edges are covered.
      set_picture(sizes, 208, 176);
      picture = std::make_unique<RandomPicture>(*params, slice, 3);
      Substream stream(type);
      CabacCoder estimator = stream.coder;
      double estimated = 0;
      for (int address = 0; address < params->ctu_count(); ++address) {
        encode_coding_quadtree(stream.coder, context(address));
        estimate_node(estimator, address, {}, 0);
        // The counter is in units of 1/32768 bit. Taking it out after each CTU keeps it small
        // while the sum grows in a double.
        estimated += std::exchange(estimator.bits_q15, 0) / 32768.0;
      }
      EXPECT_NEAR(estimated / static_cast<double>(cabac_bits_written(stream.coder)), 1, 0.01);
      EXPECT_EQ(estimator.contexts, stream.coder.contexts);
      // Without this, the comparison above would also hold if neither side had adapted anything.
      EXPECT_NE(estimator.contexts, Substream(type).coder.contexts);
    }
  }
}

// In 4:2:0 the chroma of an NxN CU, and so the scan of a 4x4 chroma block, follows the first luma
// mode whatever the others are.
TEST_F(CtuSyntax, TheChromaScanFollowsTheFirstLumaMode) {
  CuDecision& cu = single_cu();
  params->pps.cu_qp_delta_enabled_flag = false;
  cu.part_mode = PartMode::kNxN;
  cu.intra_chroma_pred_mode = kChromaModeFromLuma;
  // Bit 3 is the last of the four 4x4 chroma blocks, which starts at (4, 4). Its one level is at
  // (3, 0), position 9 of the diagonal scan but position 3 of the horizontal one, counting from 0,
  // so another scan would code a different number of significance flags and leave other contexts.
  cu.tu_cbf[kCb] = 1 << 3;
  for (int i = 0; i < 16; ++i) ctu().levels[kCb](4 + i % 4, 4 + i / 4) = i == 3;

  const auto contexts_after = [&](int last_mode, bool write) {
    cu.luma_modes[3].mode = static_cast<uint8_t>(last_mode);
    Substream stream;
    write ? encode_coding_quadtree(stream.coder, context()) : estimate_node(stream.coder, 0, {}, 0);
    return stream.coder.contexts;
  };
  const CabacContexts written = contexts_after(kIntraDc, true);
  for (const int last_mode : {kIntraDc, kIntraVertical}) {
    EXPECT_EQ(contexts_after(last_mode, true), written);
    EXPECT_EQ(contexts_after(last_mode, false), written);
  }
}

TEST_F(CtuSyntax, TheQpDeltaComesWithTheFirstResidualAndWrapsIntoItsRange) {
  // The difference is taken modulo 52 into -26..25: from 0 to 26 is 26 - 52 = -26, and from 51 to
  // 0 is -51 + 52 = 1.
  const struct {
    int slice_qp, qp, delta;
  } cases[] = {{30, 30, 0},  {30, 34, 4},  {30, 23, -7}, {0, 25, 25},
               {26, 0, -26}, {0, 26, -26}, {51, 0, 1},   {0, 51, -1}};
  for (const auto& [slice_qp, qp, delta] : cases) {
    CuDecision& cu = single_cu();
    cu.qp = static_cast<uint8_t>(qp);
    Substream without_residual(SliceType::kI, slice_qp);
    encode_coding_quadtree(without_residual.coder, context());
    // A CU without a residual sends no delta, so its own QP does not become the last one.
    EXPECT_EQ(without_residual.coder.last_qp, slice_qp);

    cu.tu_cbf[kLuma] = 1;
    ctu().levels[kLuma](0, 0) = 1;
    Substream stream(SliceType::kI, slice_qp);
    const CabacContexts contexts = stream.coder.contexts;
    encode_coding_quadtree(stream.coder, context());
    EXPECT_EQ(stream.coder.last_qp, qp);

    ArithmeticDecoder decoder(unescape(stream.finish()), contexts);
    ASSERT_TRUE(decoder.decision(kCtxPartMode));
    ASSERT_FALSE(decoder.decision(kCtxPrevIntraLumaPredFlag) || decoder.bypass(5));
    ASSERT_TRUE(decoder.decision(kCtxIntraChromaPredMode) && decoder.bypass(2) == 0);
    ASSERT_FALSE(decoder.decision(kCtxCbfChroma) || decoder.decision(kCtxCbfChroma));
    ASSERT_TRUE(decoder.decision(kCtxCbfLuma + 1));
    // Up to five unary bins, the first with a context of its own, then an Exp-Golomb remainder. A
    // magnitude of 25 is five ones followed by a remainder of 20.
    int magnitude = 0;
    while (magnitude < 5 && decoder.decision(kCtxCuQpDeltaAbs + (magnitude > 0))) ++magnitude;
    if (magnitude == 5) magnitude += decoder.exp_golomb(0);
    EXPECT_EQ(magnitude > 0 && decoder.bypass() ? -magnitude : magnitude, delta);
  }
}

TEST_F(CtuSyntax, TheLargestLevelsStayWithinTheBoundForACtu) {
  CuDecision& cu = single_cu(2);
  cu.tu_cbf = {0xFFFF, 0xF, 0xF};
  std::fill_n(ctu().levels[kLuma].data, kMaxCtuSize * kMaxCtuSize * 3 / 2, INT16_MIN);
  Substream stream;
  const size_t bound = cabac_max_ctu_bytes(stream.coder, 16);
  encode_coding_quadtree(stream.coder, context());
  const size_t bytes = stream.finish().size();
  EXPECT_GT(bytes, 384u * 3);  // every level was coded
  // An escape adds at most one byte to every two, so the bound has to hold for half as many bytes
  // again.
  EXPECT_LE(bytes * 3 / 2, bound);
}

TEST(IntraLumaBits, CountWholeBitsFromTheCountersFractionWithTheRootCbfContext) {
  CabacCoder estimator;
  estimator.contexts.fill(context_state(62, false));
  estimator.contexts[kCtxCbfLuma] = context_state(62, true);  // would cost over five bits
  const IntraLumaMode modes[4] = {};  // each a likely flag and five bypass bins
  EXPECT_EQ(estimate_intra_luma_bits(estimator, modes, 0, {}, 2), 20);
  // Starts eight likely bins short of 8 bits. The four mode flags and four cbf_luma bins close
  // that gap, so the whole bits go from 7 to 28, a difference of 21 instead of 20.
  estimator.bits_q15 = 8 * kOneBitQ15 - 8 * kBinCostQ15[62][0];
  EXPECT_EQ(estimate_intra_luma_bits(estimator, modes, 0, {}, 2), 21);
}

TEST_F(CtuSyntax, IntraLumaBitsAreTheLumaShareOfTheCu) {
  CuDecision& cu = single_cu();
  params->pps.cu_qp_delta_enabled_flag = false;
  cu.part_mode = PartMode::kNxN;
  cu.intra_chroma_pred_mode = kChromaModeFromLuma;
  cu.luma_modes = {{{kIntraDc}, {kIntraHorizontal}, {kIntraPlanar}, {kIntraVertical}}};
  cu.tu_cbf[kLuma] = 0b1010;
  for (int i = 0; i < 256; ++i) ctu().levels[kLuma](i % 16, i / 16) = i % 8 == 1 ? i / 16 + 1 : 0;

  // Every bin that is not luma's costs next to nothing, and both cbf_luma contexts the same.
  CabacCoder estimator = Substream().coder;
  for (const int index : {kCtxPartMode, kCtxIntraChromaPredMode, kCtxCbfChroma}) {
    estimator.contexts[index] = context_state(62, false);
  }
  estimator.contexts[kCtxCbfLuma] = estimator.contexts[kCtxCbfLuma + 1];
  CabacCoder whole_cu = estimator;
  estimate_node(whole_cu, 0, {}, 0);
  // Part mode, chroma mode and the two chroma flags are the four bins that are not luma's.
  // Starting from their cost gives both counts the same fraction, so they round alike.
  estimator.bits_q15 = 4 * kBinCostQ15[62][0];
  EXPECT_EQ(estimate_intra_luma_bits(estimator, cu.luma_modes, 0b1010, ctu().levels[kLuma], 3),
            whole_cu.whole_bits());
}

// What the mode decision counted of an intra CU's luma stands for counting it again, whether its
// chroma residuals come after all four luma blocks, after each, or before the first that is coded.
TEST_F(CtuSyntax, ACountedLumaResidualStandsForItsBins) {
  params->pps.diff_cu_qp_delta_depth = 1;
  int taken = 0;
  for (const BlockSizes sizes : {BlockSizes{5, 3, 2, 4}, {6, 4, 3, 5}, {6, 3, 2, 5}}) {
    for (const SliceType type : {SliceType::kI, SliceType::kP}) {
      SCOPED_TRACE(testing::Message()
                   << "log2 CTU " << sizes.log2_ctu << ", slice type " << static_cast<int>(type));
      slice.type = type;
      set_picture(sizes, 208, 176);
      picture = std::make_unique<RandomPicture>(*params, slice, 7);
      CabacCoder estimator = Substream(type).coder;
      for (int address = 0; address < params->ctu_count(); ++address) {
        const CtuRecord& record = picture->ctu(address);
        for (int y = 0; y < params->ctu_size(); y += 8) {
          for (int x = 0; x < params->ctu_size(); x += 8) {
            const Position at{x, y};
            const Rect coded{0, 0, params->coded_width(), params->coded_height()};
            const int size = params->ctu_size() >> record.cus[at].depth;
            // Keeps only the corner of each CU. Sizes are powers of two, so the OR tests both
            // coordinates at once: with size 16, (16, 8) gives 24 % 16 = 8 and is skipped.
            if (!coded.contains(record.origin + at) || (x | y) % size != 0) continue;
            // Intra CUs larger than a TU are not analysed, nor their luma counted.
            const CuDecision& cu = record.decision_at(at);
            if (!cu.intra || cu.log2_size > sizes.log2_max_tu) continue;
            const bool split = cu.part_mode == PartMode::kNxN;
            const int blocks = split ? 4 : 1;
            estimator.cu_qp_delta_pending = true;
            LumaResidualCount count;
            estimate_intra_luma_bits(estimator, std::span(cu.luma_modes).first(blocks),
                                     cu.tu_cbf[kLuma], record.levels[kLuma].at(x, y),
                                     cu.log2_size - split, &count);
            CabacCoder recounted = estimator, taken_over = estimator;
            estimate_coding_unit(recounted, context(address), at, cu, record.levels.at(x, y));
            estimate_coding_unit(taken_over, context(address), at, cu, record.levels.at(x, y),
                                 &count);
            ASSERT_EQ(taken_over.bits_q15, recounted.bits_q15);
            ASSERT_EQ(taken_over.contexts, recounted.contexts);
            taken += cu.tu_cbf[kLuma] != 0;
            // Carries the adapted contexts on, so that the next CU is compared from other states.
            estimator = recounted;
          }
        }
      }
    }
  }
  EXPECT_GT(taken, 50);
}

}  // namespace
}  // namespace rizid
