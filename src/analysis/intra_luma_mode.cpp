#include "analysis/intra_luma_mode.h"

#include "analysis/intra_mode_ranking.h"
#include "cabac/ctu_syntax.h"
#include "kernels/block_copy.h"
#include "transform/cu_residual.h"

namespace rizid {
namespace {

ModeShortlist shortlist_modes(IntraAnalysisContext& context, const CuRecord& cu,
                              const IntraLumaBlock& block, const MostProbableModes& mpms) {
  const int size = 1 << block.log2_size;
  IntraReference& reference = context.reference;
  intra_analysis_build_reference(reference.unfiltered,
                                 cu.reconstruction[kLuma].at(block.at.x, block.at.y), size,
                                 block.neighbours, kLuma);
  if (size > 4) intra_analysis_filter_reference(reference, size, context.strong_smoothing);

  const ConstPlane source = cu.source[kLuma].at(block.at.x, block.at.y);
  return context.fast_mode
             ? rank_intra_modes_fast(reference, source, size, mpms, cu.preselection_cost)
             : rank_intra_modes(reference, source, size, mpms);
}

}  // namespace

IntraLumaChoice analyze_intra_luma_mode(IntraAnalysisContext& context, const CuRecord& cu,
                                        const IntraLumaBlock& block) {
  CtuCodingContext& coding = *context.coding;
  const int size = 1 << block.log2_size;
  const ConstPlane source = cu.source[kLuma].at(block.at.x, block.at.y);
  const Plane prediction = {context.trial.prediction, size};
  const TuBlocks chosen = {source, prediction, block.reconstruction, block.levels};
  const TuBlocks spare = {
      source, prediction, {context.trial.reconstruction, size}, {context.trial.levels, size}};
  const MostProbableModes mpms = intra_analysis_derive_mpm(*cu.ctu, cu.at + block.at);

  IntraLumaChoice best;
  // Each trial is counted in the slot that the best mode's count does not hold, so that a trial
  // that loses leaves it as it was.
  std::array<LumaResidualCount, 2>& counts = context.mode_counts;
  int best_count = 0;
  for (const int mode : shortlist_modes(context, cu, block, mpms)) {
    // The first mode usually stays the best, so it is coded in place.
    const bool first = best.cost == kMaxCost;
    const TuBlocks& tu = first ? chosen : spare;
    intra_analysis_predict_luma(prediction, context.reference, size, mode);
    const TuResult coded = transform_quant_tu_luma_intra_fast(coding, tu, block.log2_size);
    if (coded.distortion >= best.cost) continue;

    const IntraLumaMode signalled = IntraLumaMode::signalled(mode, mpms);
    const int bits = estimate_intra_luma_bits(cu.estimator, {&signalled, 1}, coded.cbf(), tu.levels,
                                              block.log2_size,
                                              block.residual ? &counts[1 - best_count] : nullptr);
    const double cost = coded.distortion + coding.lambda * bits;
    if (cost >= best.cost) continue;

    // Field by field: built whole and copied, the choice went to the stack in pieces and was
    // loaded back in larger ones, which stalls.
    best.cost = cost;
    best.mode = signalled;
    best.coded = coded;
    best.exact = coded.exact;
    best_count = 1 - best_count;
    if (!first) {
      copy_block_wxh(chosen.reconstruction, tu.reconstruction, size, size);
      if (coded.cbf()) copy_levels(chosen.levels, tu.levels, size);
    }
  }

  if (block.residual && best.cost != kMaxCost) *block.residual = counts[best_count];
  if (!best.exact) {
    intra_analysis_predict_luma(prediction, context.reference, size, best.mode.mode);
    best.coded = transform_quant_tu_luma_intra(coding, chosen, block.log2_size);
  }
  return best;
}

}  // namespace rizid
