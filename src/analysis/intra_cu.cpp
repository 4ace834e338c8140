#include "analysis/intra_cu.h"

#include "analysis/intra_chroma_mode.h"
#include "analysis/intra_luma_mode.h"
#include "cabac/ctu_syntax.h"
#include "kernels/block_copy.h"
#include "kernels/distortion.h"
#include "transform/cu_residual.h"

namespace rizid {
namespace {

// Only the smallest CUs can be NxN. Between pictures, the fast mode spares flat ones the trial.
bool tries_nxn(const IntraAnalysisContext& context, const CuRecord& cu) {
  const CtuCodingContext& coding = *context.coding;
  if (cu.log2_size != coding.params->config.sizes.log2_min_cu) return false;
  if (!context.fast_mode || coding.slice->type == SliceType::kI) return true;
  return variance_8x8(cu.source[kLuma]) > coding.variance_threshold;
}

// Codes the luma as four blocks, and makes that the candidate's if it is cheaper than `cost`.
// Returns the lower cost.
double try_nxn(IntraAnalysisContext& context, const CuRecord& cu, CuCandidate& candidate,
               double cost) {
  const int size = cu.size() / 2;
  const Plane reconstruction = cu.reconstruction[kLuma];  // the next block predicts from it
  const Plane16 levels = {context.nxn_levels, cu.size()};
  std::array<IntraLumaMode, 4> modes;
  uint16_t cbf = 0;
  uint32_t distortion = 0;
  for (int i = 0; i < 4; ++i) {
    const Position at = z_order_position(i, size);
    const IntraLumaBlock block = {at, cu.log2_size - 1,
                                  quadrant_neighbours(cu.neighbours, cu.size(), i),
                                  reconstruction.at(at.x, at.y), levels.at(at.x, at.y)};
    const IntraLumaChoice choice = analyze_intra_luma_mode(context, cu, block);
    modes[i] = choice.mode;
    cbf |= choice.coded.cbf() << i;
    fill_block_u8_nxn(cu.ctu->intra_modes.from(cu.at + at), choice.mode.mode, size / 4);
    distortion += choice.coded.distortion;
    if (distortion >= cost) return cost;
  }

  LumaResidualCount& residual = context.nxn_count;
  const int bits =
      estimate_intra_luma_bits(cu.estimator, modes, cbf, levels, cu.log2_size - 1, &residual);
  const double nxn_cost = distortion + context.coding->lambda * bits;
  if (nxn_cost >= cost) return cost;

  candidate.decision.part_mode = PartMode::kNxN;
  candidate.decision.luma_modes = modes;
  candidate.decision.tu_cbf[kLuma] = cbf;
  candidate.distortion[kLuma] = distortion;
  // The four blocks' levels are final when they are counted together.
  candidate.luma_count = residual;
  candidate.luma_counted = true;
  copy_block_wxh(candidate.reconstruction()[kLuma], reconstruction, cu.size(), cu.size());
  copy_levels(candidate.levels()[kLuma], levels, cu.size());
  return nxn_cost;
}

}  // namespace

double analyze_intra_cu(IntraAnalysisContext& context, const CuRecord& cu, CuCandidate& candidate,
                        double rival_cost) {
  if (cu.log2_size > context.coding->params->config.sizes.log2_max_tu) return kMaxCost;

  CuDecision& decision = candidate.decision;
  decision = {.log2_size = static_cast<uint8_t>(cu.log2_size), .intra = true};
  const IntraLumaChoice whole = analyze_intra_luma_mode(context, cu,
                                                        {{},
                                                         cu.log2_size,
                                                         cu.neighbours,
                                                         candidate.reconstruction()[kLuma],
                                                         candidate.levels()[kLuma],
                                                         &candidate.luma_count});
  // A mode whose trial saturated is coded again exactly, and its count no longer holds.
  candidate.luma_counted = whole.exact && whole.cost != kMaxCost;
  if (whole.cost == kMaxCost) return kMaxCost;
  decision.luma_modes[0] = whole.mode;
  decision.tu_cbf[kLuma] = whole.coded.cbf();
  candidate.distortion[kLuma] = whole.coded.distortion;

  const double cost =
      tries_nxn(context, cu) ? try_nxn(context, cu, candidate, whole.cost) : whole.cost;

  // The CU costs at least what its luma does. The bits of the luma count towards that only if they
  // were estimated just as they will be for the CU.
  const bool bits_count = whole.exact && decision.part_mode == PartMode::k2Nx2N;
  if ((bits_count ? cost : candidate.distortion[kLuma]) > rival_cost) return kMaxCost;

  if (has_split_intra_chroma(decision)) {
    analyze_intra_chroma_mode_split(context, cu, candidate);
  } else {
    analyze_intra_chroma_mode(context, cu, candidate);
  }
  return cost;
}

}  // namespace rizid
