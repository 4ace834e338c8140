#include "analysis/inter_cu.h"

#include "analysis/cu_cost.h"
#include "analysis/inter_pu.h"
#include "analysis/motion_compensation.h"
#include "kernels/block_copy.h"
#include "transform/cu_residual.h"

namespace rizid {
namespace {

// Returns the seeds of the CU's first search.
SearchSeeds inter_analysis_setup_motion_search(InterAnalysisContext& context, const CuRecord& cu) {
  const EncoderParams& params = context.frame->params;
  motion_search_set_lambda(context.search, params.mv_cost_tables, context.coding->qp);
  motion_search_set_mv_limits(context.search, params, cu.ctu->origin);
  return {{{{cu.seed[0]}, {cu.seed[1]}}}, 1};
}

// A prediction depends only on where the block lies and on its motion. The CUs that contain this
// one and were analysed whole keep their best candidates, predictions included, while it is
// analysed; where a PU of one of them covers `pu` (in the CU) with the same motion, its samples are
// copied rather than interpolated again. Returns whether they were.
bool take_over_prediction(CtuCodingContext& coding, const CuRecord& cu, const Rect& pu,
                          const Motion& motion, const Yuv& to) {
  for (int depth = cu.depth - 1; depth >= 0; --depth) {
    CuRecord& outer = coding.cu_records[depth];
    if (!outer.analysed_whole || outer.best().decision.intra) continue;
    const CuDecision& decision = outer.best().decision;
    const Position at = {cu.at.x - outer.at.x + pu.x, cu.at.y - outer.at.y + pu.y};
    for (int i = 0; i < inter_pu_count(decision.part_mode); ++i) {
      const Rect covering = inter_pu_rect(decision.part_mode, outer.size(), i);
      const bool covers =
          covering.contains(at) && covering.contains(at + Position{pu.width - 1, pu.height - 1});
      if (!covers) continue;
      if (decision.pus[i].motion != motion) break;
      const Yuv from = outer.best().prediction().at(at.x, at.y);
      for (const Component c : kComponents) {
        const int shift = subsampling(c);
        copy_block_wxh(to[c], from[c], pu.width >> shift, pu.height >> shift);
      }
      return true;
    }
  }
  return false;
}

// Decides and predicts the PUs of `mode` in the CU's trial candidate; returns their vectors.
SearchSeeds predict_part_mode(InterAnalysisContext& context, CuRecord& cu, PartMode mode,
                              const SearchSeeds& seeds) {
  CuCandidate& trial = cu.trial();
  CuDecision& decision = trial.decision;
  decision = {.log2_size = static_cast<uint8_t>(cu.log2_size), .part_mode = mode};

  SearchSeeds vectors = {.pu_count = inter_pu_count(mode)};
  for (int i = 0; i < vectors.pu_count; ++i) {
    const PuLocation pu = {cu, mode, i, decision.pus[0].motion};
    const InterPuChoice choice = analyze_inter_pu(context, pu, seeds);
    decision.pus[i] = choice.unit;
    for (int list = 0; list < 2; ++list) vectors.mvs[list][i] = choice.mvs[list];
    if (mode == PartMode::k2Nx2N) cu.preselection_cost = static_cast<int>(choice.cost);

    const Rect rect = pu.in_cu();
    const Yuv to = trial.prediction().at(rect.x, rect.y);
    if (!take_over_prediction(*context.coding, cu, rect, choice.unit.motion, to)) {
      inter_analysis_predict_pu(context, to, pu.in_picture(), choice.unit.motion);
    }
  }
  return vectors;
}

// No residual, and no motion of its own: partitions have nothing to gain.
bool is_settled(const CuDecision& decision) {
  const PredictionUnit& pu = decision.pus[0];
  return !decision.root_cbf() && (pu.merge || (pu.mvd[0] == Mv{} && pu.mvd[1] == Mv{}));
}

}  // namespace

double analyze_inter_cu(InterAnalysisContext& context, CuRecord& cu) {
  CtuCodingContext& coding = *context.coding;
  SearchSeeds seeds = inter_analysis_setup_motion_search(context, cu);
  double best_cost = kMaxCost;
  const auto try_mode = [&](PartMode mode) {
    const SearchSeeds vectors = predict_part_mode(context, cu, mode, seeds);
    transform_quant_cu_fast(coding, cu.source, cu.trial());
    const double cost = score_candidate(coding, cu, cu.trial(), best_cost);
    if (cost >= best_cost) return;
    best_cost = cost;
    seeds = vectors;
    cu.accept_trial();
  };

  try_mode(PartMode::k2Nx2N);
  if (is_settled(cu.best().decision)) return best_cost;
  try_mode(PartMode::k2NxN);
  try_mode(PartMode::kNx2N);

  // Asymmetric partitions are tried only in the direction whose symmetric one has won.
  const EncoderParams& params = *coding.params;
  if (!params.sps.amp_enabled_flag || cu.log2_size == params.config.sizes.log2_min_cu) {
    return best_cost;
  }
  if (const PartMode symmetric = cu.best().decision.part_mode; symmetric == PartMode::k2NxN) {
    try_mode(PartMode::k2NxnU);
    try_mode(PartMode::k2NxnD);
  } else if (symmetric == PartMode::kNx2N) {
    try_mode(PartMode::knLx2N);
    try_mode(PartMode::knRx2N);
  }
  return best_cost;
}

double analyze_inter_cu_fast(InterAnalysisContext& context, CuRecord& cu) {
  predict_part_mode(context, cu, PartMode::k2Nx2N, inter_analysis_setup_motion_search(context, cu));
  cu.accept_trial();
  return analyze_cu_rd_cost(*context.coding, cu, cu.best());
}

}  // namespace rizid
