/*
 * Tries five chroma modes on Cb and Cr together and keeps the cheapest. Both entry points go
 * through choose_mode, which builds the references of the whole CU, prices each candidate in the
 * context's trial buffers and records the syntax value in the decision. The unsplit path then
 * predicts once more from those same references, while the split path rebuilds them for each
 * quadrant and codes the quadrants in the picture. The luma mode must be set first, since both the
 * candidates and the syntax value depend on it.
 */
#include "analysis/intra_chroma_mode.h"

#include <algorithm>
#include <array>

#include "kernels/block_copy.h"
#include "kernels/distortion.h"
#include "transform/tu_residual.h"

namespace rizid {
namespace {

// The bits that one unit of level magnitude stands for, by chroma QP.
constexpr std::array<double, 54> kLevelWeights = {
    0.0001, 0.786,  1.1182, 1.3125, 1.4503, 1.5572, 1.6446, 1.7185, 1.7825, 1.8389, 1.8894,
    1.9351, 1.9768, 2.0151, 2.0506, 2.0837, 2.1146, 2.1437, 2.1711, 2.197,  2.2216, 2.2449,
    2.2672, 2.2885, 2.3089, 2.3285, 2.3473, 2.3654, 2.3828, 2.3996, 2.4159, 2.4316, 2.4468,
    2.4615, 2.4758, 2.4897, 2.5032, 2.5164, 2.5291, 2.5416, 2.5537, 2.5655, 2.5771, 2.5884,
    2.5994, 2.6102, 2.6207, 2.631,  2.6411, 2.651,  2.6606, 2.6701, 2.6794, 2.6886};

// The five modes that can be signalled beside `luma_mode`, in the order that decides ties.
std::array<int, 5> candidate_modes(int luma_mode) {
  const auto& fixed = kChromaModeCandidates;
  const bool repeated = std::find(fixed.begin(), fixed.end(), luma_mode) != fixed.end();
  // A luma mode equal to one of the fixed four would be tried twice, so the last angular mode
  // takes its place: luma mode 26, vertical, gives 34 as the fifth.
  return {fixed[0], fixed[1], fixed[2], fixed[3], repeated ? kIntraLastAngular : luma_mode};
}

// SAD in fast mode; otherwise the error after coding plus a price for the levels. Any value that
// is not below `limit` may stand for another such.
double mode_cost(IntraAnalysisContext& context, const CuRecord& cu, int mode, double limit) {
  CtuCodingContext& coding = *context.coding;
  const int size = cu.size() / 2;
  const Plane prediction = {context.trial.prediction, size};
  const double level_price = coding.chroma_lambda * kLevelWeights[chroma_qp_table[coding.qp]];

  uint32_t distortion = 0;
  uint32_t level_sum = 0;
  double cost = 0;
  for (const Component c : kChromaComponents) {
    intra_analysis_predict_mode(prediction, context.chroma_sides[c - kCb], size, mode, false);
    if (context.fast_mode) {
      distortion += sad_wxh(cu.source[c], prediction, size, size);
    } else {
      const TuBlocks tu = {cu.source[c],
                           prediction,
                           {context.trial.reconstruction, size},
                           {context.trial.levels, size}};
      const TuResult coded = transform_quant_tu_chroma_intra_fast(coding, tu, cu.log2_size - 1);
      level_sum += coded.level_sum;
      distortion += coded.distortion;
    }
    // Both sums only grow from Cb to Cr, so a Cb cost that reaches the limit already rules the
    // mode out. In fast mode level_sum stays 0 and the price drops out.
    cost = distortion + level_price * level_sum;
    if (cost >= limit) break;
  }
  return cost;
}

// Records intra_chroma_pred_mode and returns the mode it stands for.
int choose_mode(IntraAnalysisContext& context, const CuRecord& cu, CuDecision& decision) {
  for (const Component c : kChromaComponents) {
    intra_analysis_build_reference(context.chroma_sides[c - kCb], cu.reconstruction[c],
                                   cu.size() / 2, cu.neighbours, c);
  }

  const int luma_mode = decision.luma_modes[0].mode;
  int best_mode = kIntraPlanar;
  double best_cost = kMaxCost;
  for (const int mode : candidate_modes(luma_mode)) {
    // The strict comparison lets the earlier candidate win a tie, and makes it harmless that
    // mode_cost returns a partial cost at or above the limit.
    if (const double cost = mode_cost(context, cu, mode, best_cost); cost < best_cost) {
      best_cost = cost;
      best_mode = mode;
    }
  }

  uint8_t& syntax_value = decision.intra_chroma_pred_mode;
  // Ends because best_mode is among the modes that can be signalled with this same luma_mode.
  for (syntax_value = 0; derive_chroma_mode(syntax_value, luma_mode) != best_mode;) ++syntax_value;
  return best_mode;
}

}  // namespace

void analyze_intra_chroma_mode(IntraAnalysisContext& context, const CuRecord& cu,
                               CuCandidate& candidate) {
  const int mode = choose_mode(context, cu, candidate.decision);
  for (const Component c : kChromaComponents) {
    // The trial buffer holds whatever was tried last, so the winner is predicted again.
    intra_analysis_predict_mode(candidate.prediction()[c], context.chroma_sides[c - kCb],
                                cu.size() / 2, mode, false);
  }
}

void analyze_intra_chroma_mode_split(IntraAnalysisContext& context, const CuRecord& cu,
                                     CuCandidate& candidate) {
  const int mode = choose_mode(context, cu, candidate.decision);
  // A 16x16 CU has 8x8 chroma planes, hence four 4x4 TUs here. The mode was still chosen on the
  // undivided 8x8 block.
  const int size = cu.size() / 4;
  const Plane prediction = {context.trial.prediction, size};
  for (const Component c : kChromaComponents) {
    ReferenceSides& sides = context.chroma_sides[c - kCb];
    candidate.distortion[c] = 0;
    for (int i = 0; i < 4; ++i) {
      // Reconstructed in the picture, where the next quadrant looks for its neighbours.
      const auto [x, y] = z_order_position(i, size);
      const TuBlocks tu = {cu.source[c].at(x, y), prediction, cu.reconstruction[c].at(x, y),
                           candidate.levels()[c].at(x, y)};
      // Must follow the coding of the previous quadrant, whose reconstructed samples it may read.
      intra_analysis_build_reference(sides, tu.reconstruction, size,
                                     quadrant_neighbours(cu.neighbours, cu.size(), i), c);
      intra_analysis_predict_mode(prediction, sides, size, mode, false);
      const TuResult coded = transform_quant_tu_chroma_intra(*context.coding, tu, cu.log2_size - 2);
      // Quadrant i sets bit i, so levels in the third alone give 4. The bits are only added, so
      // tu_cbf must be zero on entry.
      candidate.decision.tu_cbf[c] |= coded.cbf() << i;
      candidate.distortion[c] += coded.distortion;
    }
    copy_block_wxh(candidate.reconstruction()[c], cu.reconstruction[c], 2 * size, 2 * size);
  }
}

}  // namespace rizid
