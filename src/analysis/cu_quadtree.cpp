#include "analysis/cu_quadtree.h"

#include "analysis/cu_cost.h"
#include "analysis/inter_cu.h"
#include "analysis/intra_cu.h"
#include "analysis/store_decision.h"
#include "cabac/ctu_syntax.h"
#include "kernels/distortion.h"

namespace rizid {
namespace {

// A split has to win by more than this, so that a tie keeps the CU whole. Chosen, not derived: any
// margin far below one bit's cost would do.
constexpr double kSplitMargin = 0.0001;

double split_flag_cost(const CtuCodingContext& coding, CabacCoder& estimator, const CuRecord& cu,
                       bool split) {
  const int bits_before = estimator.whole_bits();
  estimate_split_cu_flag(estimator, *cu.ctu, cu.at, cu.depth, split);
  return (estimator.whole_bits() - bits_before) * coding.lambda;
}

double analyze_cu_i_slice(CtuCodingContext& coding, IntraAnalysisContext& intra, CuRecord& cu) {
  if (analyze_intra_cu(intra, cu, cu.best()) == kMaxCost) return kMaxCost;
  return analyze_cu_rd_cost(coding, cu, cu.best());
}

// Intra is tried only where inter prediction leaves a residual, and wins ties.
double analyze_cu_pb_slice(CtuCodingContext& coding, IntraAnalysisContext& intra,
                           InterAnalysisContext& inter, CuRecord& cu) {
  const double inter_cost =
      inter.fast_mode ? analyze_inter_cu_fast(inter, cu) : analyze_inter_cu(inter, cu);
  const CuDecision& decision = cu.best().decision;
  const bool has_residual = inter.fast_mode ? decision.cbf(kLuma, 0) : decision.root_cbf();

  if (has_residual && analyze_intra_cu(intra, cu, cu.trial(), inter_cost) != kMaxCost) {
    const double intra_cost = analyze_cu_rd_cost(coding, cu, cu.trial(), inter_cost);
    if (intra_cost <= inter_cost) {
      cu.accept_trial();
      return intra_cost;
    }
  }
  return cu.best().exact ? inter_cost : analyze_cu_rd_cost(coding, cu, cu.best());
}

// The cost of the CU as a whole, its split flag included, or kMaxCost.
double analyze_unsplit(CtuCodingContext& coding, IntraAnalysisContext& intra,
                       InterAnalysisContext& inter, CuRecord& cu, bool has_split_flag) {
  const double flag_cost = has_split_flag ? split_flag_cost(coding, cu.estimator, cu, false) : 0;
  cu.preselection_cost = kMaxDistortion;
  const double cost = coding.slice->type == SliceType::kI
                          ? analyze_cu_i_slice(coding, intra, cu)
                          : analyze_cu_pb_slice(coding, intra, inter, cu);
  return cost == kMaxCost ? kMaxCost : cost + flag_cost;
}

// Whether a CU that has been coded whole is good enough to leave it at that. The 16x16 variance
// test and its bound, 30 sqrt(lambda) (quant_set_qp), are chosen, not derived.
bool stops_early(const CtuCodingContext& coding, CuRecord& cu, DepthRange range) {
  if (!cu.best().decision.root_cbf() || cu.depth == range.highest) return true;
  return coding.params->config.fast_mode && coding.slice->type != SliceType::kI &&
         cu.size() == 16 && variance_16x16(cu.source[kLuma]) < coding.variance_threshold;
}

// The motion of the parent's PU over sub-CU `index`, mirrored into a list that the PU does not use.
std::array<Mv, 2> inherited_seed(CuRecord& parent, int index) {
  // When intra has won, the inter candidate that it beat still tells where to look.
  const CuDecision& best = parent.best().decision;
  const CuDecision& inter = best.intra ? parent.trial().decision : best;
  const int pu = best.part_mode == PartMode::k2Nx2N ? 0
                 : is_stacked(best.part_mode)       ? index >> 1
                                                    : index & 1;
  const Motion& motion = inter.pus[pu].motion;
  return {motion.uses(0) ? motion.mv[0] : -motion.mv[1],
          motion.uses(1) ? motion.mv[1] : -motion.mv[0]};
}

void analyze_setup_sub_cu(CuRecord& child, CuRecord& parent, int index, bool parent_has_motion) {
  const Position offset = z_order_position(index, parent.size() / 2);
  child.ctu = parent.ctu;
  child.at = parent.at + offset;
  child.depth = parent.depth + 1;
  child.log2_size = parent.log2_size - 1;
  child.neighbours = quadrant_neighbours(parent.neighbours, parent.size(), index);
  child.source = parent.source.at(offset.x, offset.y);
  child.reconstruction = parent.reconstruction.at(offset.x, offset.y);
  child.seed = parent_has_motion ? inherited_seed(parent, index) : parent.seed;
}

// The cost of the four sub-CUs, or of as many as it takes to exceed `unsplit_cost`. The record of
// the next depth must hold the estimator from before the CU. A CU that crosses the picture's edge
// is split without a flag (7.3.8.4).
double analyze_split(CtuCodingContext& coding, IntraAnalysisContext& intra,
                     InterAnalysisContext& inter, CuRecord& cu, double unsplit_cost,
                     bool has_split_flag) {
  CuRecord& child = coding.cu_records[cu.depth + 1];
  const bool has_motion = unsplit_cost != kMaxCost && coding.slice->type != SliceType::kI;
  double cost = has_split_flag ? split_flag_cost(coding, child.estimator, cu, true) : 0;
  for (int index = 0; index < 4 && cost - unsplit_cost <= kSplitMargin; ++index) {
    analyze_setup_sub_cu(child, cu, index, has_motion);
    cost += analyze_cu_quadtree(coding, intra, inter, child.depth);
  }
  return cost;
}

}  // namespace

// The weights of the neighbours' depths and the bounds of the mean are chosen, not derived.
DepthRange analyze_predict_depth_range(const CuRecord& cu, bool fast_mode) {
  const Position in_picture = cu.in_picture();
  if (in_picture.x == 0 || in_picture.y == 0) return {0, 3};

  const auto& cus = cu.ctu->cus;
  const int mean_in_thousandths = 425 * (cus.above(cu.at).depth + cus.left_of(cu.at).depth) +
                                  150 * cus.above_left_of(cu.at).depth;
  if (mean_in_thousandths == 0) return {0, fast_mode ? 1 : 2};
  if (mean_in_thousandths <= 500) return {0, fast_mode ? 2 : 3};
  if (mean_in_thousandths <= 1500) return {0, 3};
  if (mean_in_thousandths <= 2500) return {1, 3};
  return {2, 3};
}

double analyze_cu_quadtree(CtuCodingContext& coding, IntraAnalysisContext& intra,
                           InterAnalysisContext& inter, int depth) {
  const EncoderParams& params = *coding.params;
  CuRecord& cu = coding.cu_records[depth];
  const Position origin = cu.in_picture();
  if (origin.x >= params.coded_width() || origin.y >= params.coded_height()) return 0;

  if (starts_quantisation_group(params, depth)) cu.estimator.cu_qp_delta_pending = true;
  const bool can_split = depth < params.config.sizes.max_cu_depth();
  if (can_split) coding.cu_records[depth + 1].estimator = cu.estimator;

  const DepthRange range = analyze_predict_depth_range(cu, params.config.fast_mode);
  const bool inside =
      origin.x + cu.size() <= params.coded_width() && origin.y + cu.size() <= params.coded_height();
  cu.analysed_whole = false;
  const double cost = inside && depth >= range.lowest
                          ? analyze_unsplit(coding, intra, inter, cu, can_split)
                          : kMaxCost;
  cu.analysed_whole = cost != kMaxCost;

  if (can_split && (cost == kMaxCost || !stops_early(coding, cu, range))) {
    const double split_cost = analyze_split(coding, intra, inter, cu, cost, inside);
    if (cost - split_cost > kSplitMargin) {
      cu.estimator = coding.cu_records[depth + 1].estimator;
      return split_cost;
    }
  }
  // Taken before the decision is stored, whose copies would push the winner's contexts out of the
  // cache.
  cu.estimator = cu.best().estimator;
  store_cu_decision(coding, cu);
  return cost;
}

}  // namespace rizid
