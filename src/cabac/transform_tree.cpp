#include "cabac/transform_tree.h"

#include <algorithm>
#include <cstdlib>

#include "cabac/bins.h"
#include "cabac/context_index.h"
#include "cabac/residual_coding.h"

namespace rizid {
namespace {

// The predictor is the last QP coded. That is the standard's (8.6.1) when a quantisation group is
// a whole CTU, and the QP does not vary when groups are smaller.
template <class Bins>
void code_cu_qp_delta(Bins bins, uint8_t qp) {
  constexpr int kMaxPrefix = 5;
  // QPs are predicted modulo 52, and the difference must lie in -26..25.
  const int delta = (qp - bins.coder.last_qp + 52 + 26) % 52 - 26;
  const int magnitude = std::abs(delta);
  for (int i = 0; i < std::min(magnitude + 1, kMaxPrefix); ++i) {
    bins.decision(kCtxCuQpDeltaAbs + (i > 0), i < magnitude);
  }
  if (magnitude >= kMaxPrefix) bins.bypass(exp_golomb(magnitude - kMaxPrefix, 0));
  if (magnitude > 0) bins.bypass({delta < 0, 1});
  bins.coder.last_qp = qp;
  bins.coder.cu_qp_delta_pending = false;
}

template <class Bins>
class TransformTree {
 public:
  TransformTree(Bins bins, const SyntaxContext& context, const CuDecision& cu,
                const ConstLevels& levels, const LumaResidualCount* luma)
      : bins_(bins),
        context_(context),
        cu_(cu),
        levels_(levels),
        tiling_(cu.tiling(context.params.config.sizes.log2_max_tu)),
        counted_luma_(
            !Bins::kWrites && luma && luma->log2_block_size == tiling_.log2_luma ? luma : nullptr) {
  }

  void code() const { code_node<0>(0, {true, true}); }

 private:
  static constexpr int kMaxDepth = 2;  // sixteen TUs

  struct ChromaCbf {
    bool cb;
    bool cr;
    bool any() const { return cb || cr; }
  };

  // The node that is number `index`, in z-order, of its depth.
  template <int kDepth>
  void code_node(int index, ChromaCbf cbf) const {
    const int log2_size = cu_.log2_size - kDepth;
    const bool split = log2_size > tiling_.log2_luma;
    if (has_split_transform_flag(log2_size, kDepth)) {
      bins_.decision(kCtxSplitTransformFlag + 5 - log2_size, split);
    }
    if (log2_size > 2) {
      if (cbf.cb) cbf.cb = code_cbf_chroma(kCb, kDepth, index);
      if (cbf.cr) cbf.cr = code_cbf_chroma(kCr, kDepth, index);
    }
    if (!split) {
      if (cu_.intra || kDepth > 0 || cbf.any()) {
        bins_.decision(kCtxCbfLuma + (kDepth == 0), cu_.cbf(kLuma, index));
      }
      code_transform_unit(index, cbf);
    } else if constexpr (kDepth < kMaxDepth) {
      for (int child = 0; child < 4; ++child) code_node<kDepth + 1>(4 * index + child, cbf);
    }
  }

  bool has_split_transform_flag(int log2_size, int depth) const {
    const BlockSizes& sizes = context_.params.config.sizes;
    const SequenceParameterSet& sps = context_.params.sps;
    const bool intra_split = cu_.part_mode == PartMode::kNxN;
    const int max_depth = cu_.intra ? sps.max_transform_hierarchy_depth_intra + intra_split
                                    : sps.max_transform_hierarchy_depth_inter;
    return log2_size <= sizes.log2_max_tu && log2_size > sizes.log2_min_tu && depth < max_depth &&
           !(intra_split && depth == 0);
  }

  bool code_cbf_chroma(Component component, int depth, int index) const {
    const int tus = tiling_.chroma_count >> 2 * depth;
    const bool cbf = cu_.tu_cbf[component] >> index * tus & ((1 << tus) - 1);
    bins_.decision(kCtxCbfChroma + depth, cbf);
    return cbf;
  }

  void code_transform_unit(int tu, ChromaCbf chroma) const {
    const bool luma = cu_.cbf(kLuma, tu);
    if (bins_.coder.cu_qp_delta_pending && (luma || chroma.any())) code_cu_qp_delta(bins_, cu_.qp);
    if (luma) code_residual(kLuma, tu);

    // The chroma that four 4x4 luma TUs share follows the last of them.
    const bool shared = tiling_.log2_luma == 2;
    if (shared && tu % 4 != 3) return;
    if (chroma.cb) code_residual(kCb, shared ? tu / 4 : tu);
    if (chroma.cr) code_residual(kCr, shared ? tu / 4 : tu);
  }

  void code_residual(Component component, int tu) const {
    const int log2_size = tiling_.log2_size(component);
    const bool chroma = component != kLuma;
    if (!chroma && counted_luma_) return take_counted_luma();
    const Position at = z_order_position(tu, 1 << log2_size);
    const Scan scan =
        cu_.intra ? intra_scan(intra_mode(component, tu), log2_size, chroma) : kDiagonalScan;
    code_residual_coding(bins_, levels_[component].at(at.x, at.y), log2_size, chroma, scan);
  }

  // At the first luma residual, the bits and the final states of all of them. The luma contexts are
  // taken alone: where a TU has chroma but no luma, chroma's may have moved already.
  void take_counted_luma() const {
    if (luma_taken_) return;
    luma_taken_ = true;
    CabacCoder& coder = bins_.coder;
    coder.bits_q15 += counted_luma_->bits_q15;
    for (const ContextSpan span : kLumaResidualContexts) {
      std::copy_n(&counted_luma_->counter.contexts[span.first], span.count,
                  &coder.contexts[span.first]);
    }
  }

  int intra_mode(Component component, int tu) const {
    // In 4:2:0 the chroma of an NxN CU follows its first luma mode (8.4.3).
    if (component != kLuma) {
      return derive_chroma_mode(cu_.intra_chroma_pred_mode, cu_.luma_modes[0].mode);
    }
    return cu_.luma_modes[cu_.part_mode == PartMode::kNxN ? 4 * tu / tiling_.luma_count : 0].mode;
  }

  const Bins bins_;
  const SyntaxContext& context_;
  const CuDecision& cu_;
  const ConstLevels& levels_;
  const TuTiling tiling_;
  const LumaResidualCount* const counted_luma_;
  mutable bool luma_taken_ = false;
};

}  // namespace

template <class Bins>
void code_transform_tree(Bins bins, const SyntaxContext& context, const CuDecision& cu,
                         const ConstLevels& levels, const LumaResidualCount* luma) {
  TransformTree<Bins>(bins, context, cu, levels, luma).code();
}

template void code_transform_tree(BinWriter, const SyntaxContext&, const CuDecision&,
                                  const ConstLevels&, const LumaResidualCount*);
template void code_transform_tree(BinCounter, const SyntaxContext&, const CuDecision&,
                                  const ConstLevels&, const LumaResidualCount*);

}  // namespace rizid
