#include "analysis/inter_cu.h"

#include "analysis/cu_cost.h"
#include "analysis/inter_pu.h"
#include "analysis/motion_compensation.h"
#include "kernels/block_copy.h"
#include "kernels/distortion.h"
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
// analysed. This finds the innermost of them whose PU over `pu` (in the CU) has the same motion,
// and where `pu` lies in it.
struct EnclosingPu {
  CuRecord* cu = nullptr;  // none
  Position at;
};

EnclosingPu find_enclosing_pu(CtuCodingContext& coding, const CuRecord& cu, const Rect& pu,
                              const Motion& motion) {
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
      if (decision.pus[i].motion == motion) return {&outer, at};
      break;
    }
  }
  return {};
}

// Copies the prediction of `pu` from an enclosing CU where one has it. Returns whether one had.
bool take_over_prediction(CtuCodingContext& coding, const CuRecord& cu, const Rect& pu,
                          const Motion& motion, const Yuv& to) {
  const EnclosingPu enclosing = find_enclosing_pu(coding, cu, pu, motion);
  if (!enclosing.cu) return false;
  const Yuv from = enclosing.cu->best().prediction().at(enclosing.at.x, enclosing.at.y);
  for (const Component c : kComponents) {
    const int shift = subsampling(c);
    copy_block_wxh(to[c], from[c], pu.width >> shift, pu.height >> shift);
  }
  return true;
}

// The index in z-order of the block of `size` at `at`: the inverse of z_order_position.
constexpr int z_order_index(Position at, int size) {
  const int x = at.x / size, y = at.y / size;
  return (x & 1) | (y & 1) << 1 | (x & 2) << 1 | (y & 2) << 2;
}

// A TU's levels, reconstruction and squared error follow from its source, its prediction, its size,
// the QP, which all CUs of a CTU share, and the transforms that coded it. So where the CU's 2Nx2N
// prediction is that of an enclosing CU whose TUs have the same size and were coded with the same
// transforms as the CU's are to be (`fast_transforms`), its TUs are that CU's TUs over the same
// samples, and they are copied rather than coded again. Returns whether they were.
bool take_over_residual(CtuCodingContext& coding, const CuRecord& cu, CuCandidate& candidate,
                        bool fast_transforms) {
  CuDecision& decision = candidate.decision;
  const EnclosingPu enclosing =
      find_enclosing_pu(coding, cu, {0, 0, cu.size(), cu.size()}, decision.pus[0].motion);
  if (!enclosing.cu) return false;
  CuCandidate& from = enclosing.cu->best();
  const int log2_max_tu = coding.params->config.sizes.log2_max_tu;
  const TuTiling tiling = decision.tiling(log2_max_tu);
  if (from.decision.tiling(log2_max_tu).log2_luma != tiling.log2_luma ||
      from.fast_transforms != fast_transforms) {
    return false;
  }

  const Yuv reconstruction = from.reconstruction().at(enclosing.at.x, enclosing.at.y);
  const Levels levels = from.levels().at(enclosing.at.x, enclosing.at.y);
  for (const Component c : kComponents) {
    const int shift = subsampling(c);
    const int size = cu.size() >> shift, tu_size = 1 << tiling.log2_size(c);
    const Position offset = {enclosing.at.x >> shift, enclosing.at.y >> shift};
    copy_block_wxh(candidate.reconstruction()[c], reconstruction[c], size, size);
    uint16_t cbf = 0;
    for (int i = 0; i < tiling.count(c); ++i) {
      const Position tu = z_order_position(i, tu_size);
      if (!from.decision.cbf(c, z_order_index(offset + tu, tu_size))) continue;
      cbf |= 1 << i;
      copy_levels(candidate.levels()[c].at(tu.x, tu.y), levels[c].at(tu.x, tu.y), tu_size);
    }
    decision.tu_cbf[c] = cbf;
    candidate.distortion[c] = ssd_wxh(cu.source[c], candidate.reconstruction()[c], size, size);
  }
  candidate.exact = from.exact;
  candidate.fast_transforms = fast_transforms;
  decision.skip = !decision.root_cbf() && decision.pus[0].merge;
  return true;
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
    if (mode != PartMode::k2Nx2N || !take_over_residual(coding, cu, cu.trial(), true)) {
      transform_quant_cu_fast(coding, cu.source, cu.trial());
    }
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
  CtuCodingContext& coding = *context.coding;
  if (take_over_residual(coding, cu, cu.best(), false)) {
    return score_candidate(coding, cu, cu.best());
  }
  return analyze_cu_rd_cost(coding, cu, cu.best());
}

}  // namespace rizid
