/*
 * Codes split flags, coding units and prediction data as CABAC bins in the order of the HEVC
 * syntax. The syntax functions are templates on the bin sink: BinWriter writes and BinCounter adds
 * up cost, so both take the same path through them. encode_quadtree_node recurses through the
 * decided CTU and hands each leaf to code_coding_unit, which goes on to code_transform_tree unless
 * the CU is skipped or has no residual. Coding a bin moves its context, so estimates too must be
 * made in coding order.
 */
#include "cabac/ctu_syntax.h"

#include <algorithm>
#include <cstdlib>

#include "cabac/bins.h"
#include "cabac/context_index.h"
#include "cabac/residual_coding.h"
#include "cabac/transform_tree.h"

namespace rizid {
namespace {

// At the CTU's edge the neighbours come from the ring of `cus`, which must be filled before. At
// depth 1, a left neighbour of depth 2 and an above one of depth 1 select context 1.
template <class Bins>
void code_split_cu_flag(Bins bins, const CtuRecord& ctu, Position at, int depth, bool split) {
  const int deeper_neighbours =
      (ctu.cus.left_of(at).depth > depth) + (ctu.cus.above(at).depth > depth);
  bins.decision(kCtxSplitCuFlag + deeper_neighbours, split);
}

template <class Bins>
void code_cu_skip_flag(Bins bins, const CtuRecord& ctu, Position at, bool skip) {
  const int skipped_neighbours = ctu.cus.left_of(at).skip + ctu.cus.above(at).skip;
  bins.decision(kCtxCuSkipFlag + skipped_neighbours, skip);
}

// The binarisation of 9.3.3.7, without inter NxN.
template <class Bins>
void code_part_mode(Bins bins, const EncoderParams& params, const CuDecision& cu) {
  const PartMode mode = cu.part_mode;
  const bool smallest = cu.log2_size == params.config.sizes.log2_min_cu;
  // Intra NxN exists only at the smallest CU size, so a larger intra CU has its 2Nx2N inferred.
  if (cu.intra && !smallest) return;
  bins.decision(kCtxPartMode, mode == PartMode::k2Nx2N);
  if (cu.intra || mode == PartMode::k2Nx2N) return;

  bins.decision(kCtxPartMode + 1, is_stacked(mode));
  if (smallest) {
    // A smallest CU above 8x8 could also be inter NxN in the standard, so Nx2N needs a third bin:
    // 001 at 16x16, but 00 at 8x8.
    if (cu.log2_size > 3 && mode == PartMode::kNx2N) bins.decision(kCtxPartMode + 2, true);
  } else if (params.sps.amp_enabled_flag) {
    const bool symmetric = mode == PartMode::k2NxN || mode == PartMode::kNx2N;
    bins.decision(kCtxPartMode + 3, symmetric);
    if (!symmetric) bins.bypass({mode == PartMode::k2NxnD || mode == PartMode::knRx2N, 1});
  }
}

template <class Bins>
void code_intra_luma_pred_modes(Bins bins, std::span<const IntraLumaMode> modes) {
  for (const IntraLumaMode& mode : modes) {
    bins.decision(kCtxPrevIntraLumaPredFlag, mode.most_probable);
  }
  // The syntax wants the flags of all blocks before the first index, hence two loops. `index` is a
  // place in the list of three candidates, or else one of the 32 remaining modes in 5 bits.
  for (const IntraLumaMode& mode : modes) {
    bins.bypass(mode.most_probable ? truncated_unary(mode.index, 2) : BinString{mode.index, 5});
  }
}

template <class Bins>
void code_intra_chroma_pred_mode(Bins bins, uint8_t mode) {
  bins.decision(kCtxIntraChromaPredMode, mode != kChromaModeFromLuma);
  if (mode != kChromaModeFromLuma) bins.bypass({mode, 2});
}

template <class Bins>
void code_merge_idx(Bins bins, const SliceState& slice, int merge_idx) {
  const int max = slice.flags.max_num_merge_cand - 1;
  if (max == 0) return;
  bins.decision(kCtxMergeIdx, merge_idx > 0);
  // Only the first bin has a context. With five candidates, index 3 is a context-coded 1 and then
  // 110 in bypass; index 4 needs no closing 0.
  if (merge_idx > 0) bins.bypass(truncated_unary(merge_idx - 1, max - 1));
}

template <class Bins>
void code_inter_pred_idc(Bins bins, const Motion& motion, const Rect& pu, int cu_depth) {
  // 8x4 and 4x8 PUs may not be bi-predicted and go straight to the list flag. Their motion must
  // use one list, or no direction would be coded at all.
  if (allows_bi_prediction(pu)) bins.decision(kCtxInterPredIdc + cu_depth, motion.is_bi());
  if (!motion.is_bi()) bins.decision(kCtxInterPredIdc + 4, motion.uses(1));
}

template <class Bins>
void code_mvd(Bins bins, Mv mvd) {
  const int components[] = {mvd.x, mvd.y};
  for (const int value : components) bins.decision(kCtxAbsMvdGreater0Flag, value != 0);
  for (const int value : components) {
    if (value != 0) bins.decision(kCtxAbsMvdGreater1Flag, std::abs(value) > 1);
  }
  // Both components' flags precede the first magnitude. For -5 both flags are 1, then follow 5 - 2
  // = 3 in Exp-Golomb and a sign bin of 1.
  for (const int value : components) {
    if (std::abs(value) > 1) bins.bypass(exp_golomb(std::abs(value) - 2, 1));
    if (value != 0) bins.bypass({value < 0, 1});
  }
}

template <class Bins>
void code_prediction_unit(Bins bins, const SyntaxContext& context, const CuDecision& cu,
                          int index) {
  const SliceState& slice = context.slice;
  const PredictionUnit& pu = cu.pus[index];
  bins.decision(kCtxMergeFlag, pu.merge);
  if (pu.merge) return code_merge_idx(bins, slice, pu.merge_idx);

  if (slice.type == SliceType::kB) {
    // The depth in the quadtree picks the context: a 16x16 CU in a 64x64 CTU has 6 - 4 = 2.
    const int cu_depth = context.params.config.sizes.log2_ctu - cu.log2_size;
    code_inter_pred_idc(bins, pu.motion, inter_pu_rect(cu.part_mode, cu.size(), index), cu_depth);
  }
  for (const int list : {0, 1}) {
    if (!pu.motion.uses(list)) continue;
    if (slice.num_ref_idx_active[list] > 1) bins.decision(kCtxRefIdx, false);  // always index 0
    code_mvd(bins, pu.mvd[list]);
    bins.decision(kCtxMvpFlag, pu.mvp_idx[list]);
  }
}

template <class Bins>
void code_coding_unit(Bins bins, const SyntaxContext& context, Position at, const CuDecision& cu,
                      const ConstLevels& levels, const LumaResidualCount* luma = nullptr) {
  if (context.slice.type != SliceType::kI) {
    code_cu_skip_flag(bins, context.ctu, at, cu.skip);
    if (cu.skip) return code_merge_idx(bins, context.slice, cu.pus[0].merge_idx);
    bins.decision(kCtxPredModeFlag, cu.intra);
  }
  code_part_mode(bins, context.params, cu);

  const bool whole = cu.part_mode == PartMode::k2Nx2N;
  if (cu.intra) {
    code_intra_luma_pred_modes(bins, std::span(cu.luma_modes).first(whole ? 1 : 4));
    code_intra_chroma_pred_mode(bins, cu.intra_chroma_pred_mode);
  } else {
    for (int i = 0; i < inter_pu_count(cu.part_mode); ++i) {
      code_prediction_unit(bins, context, cu, i);
    }
    // A CU merged as a whole has a residual, or it would have been skipped.
    if (!(whole && cu.pus[0].merge)) {
      bins.decision(kCtxRqtRootCbf, cu.root_cbf());
      if (!cu.root_cbf()) return;
    }
  }
  code_transform_tree(bins, context, cu, levels, luma);
}

void encode_quadtree_node(BinWriter bins, const SyntaxContext& context, Position at, int depth) {
  const auto& [params, slice, ctu] = context;
  const int size = params.ctu_size() >> depth;
  const int width_left = params.coded_width() - (ctu.origin.x + at.x);
  const int height_left = params.coded_height() - (ctu.origin.y + at.y);
  if (width_left <= 0 || height_left <= 0) return;

  // A node that crosses the edge of the picture is split without a flag.
  const bool split = ctu.cus[at].depth > depth;
  // At the edge or at the greatest depth the decoder infers the split, so the stored depths must
  // agree with it. With 32 columns left, a 64x64 root is split without a flag, and its two right
  // children return above with nothing coded.
  if (size <= width_left && size <= height_left && depth < params.config.sizes.max_cu_depth()) {
    code_split_cu_flag(bins, ctu, at, depth, split);
  }
  // This must precede the CUs of the node. Nodes below the group depth leave it alone, so the
  // small CUs of one group share a single cu_qp_delta.
  if (starts_quantisation_group(params, depth)) bins.coder.cu_qp_delta_pending = true;

  if (!split) {
    return code_coding_unit(bins, context, at, ctu.decision_at(at), ctu.levels.at(at.x, at.y));
  }
  for (int child = 0; child < 4; ++child) {
    encode_quadtree_node(bins, context, at + z_order_position(child, size / 2), depth + 1);
  }
}

}  // namespace

void encode_coding_quadtree(CabacCoder& writer, const SyntaxContext& context) {
  encode_quadtree_node(BinWriter{writer}, context, {}, 0);
}

void estimate_split_cu_flag(CabacCoder& estimator, const CtuRecord& ctu, Position at, int depth,
                            bool split) {
  code_split_cu_flag(BinCounter{estimator}, ctu, at, depth, split);
}

// Does not set `cu_qp_delta_pending` itself: the caller must do so where a quantisation group
// begins.
void estimate_coding_unit(CabacCoder& estimator, const SyntaxContext& context, Position at,
                          const CuDecision& cu, const ConstLevels& levels,
                          const LumaResidualCount* luma) {
  code_coding_unit(BinCounter{estimator}, context, at, cu, levels, luma);
}

namespace {

// Counts the luma of estimate_intra_luma_bits in `counter`, a copy of the estimator. Returns the
// bits of the residuals alone.
[[gnu::always_inline]] inline uint32_t count_intra_luma(CabacCoder& counter,
                                                        std::span<const IntraLumaMode> modes,
                                                        unsigned cbf_mask, ConstPlane16 levels,
                                                        int log2_block_size) {
  // Four blocks code cbf_luma in the context of a split transform tree, but are priced here in that
  // of an unsplit CU, as each of them was when its mode was ranked alone. This estimate only ranks
  // modes and weighs NxN against the unsplit CU: the chosen CU's bits are estimated exactly by
  // estimate_coding_unit.
  constexpr int kCbfContext = kCtxCbfLuma + 1;

  // Drops the whole bits counted earlier but keeps the fraction, so the total covers this count
  // alone. From 10.75 bits, a cost of 5.5 ends at 6.25.
  counter.bits_q15 %= kOneBitQ15;
  const BinCounter bins{counter};
  code_intra_luma_pred_modes(bins, modes);
  uint32_t residual_bits = 0;
  for (int block = 0; block < std::ssize(modes); ++block) {
    const bool cbf = cbf_mask >> block & 1;
    bins.decision(kCbfContext, cbf);
    if (!cbf) continue;
    const Position at = z_order_position(block, 1 << log2_block_size);
    // Brackets the residual call only, which keeps the modes and cbf_luma out of the returned sum.
    const uint32_t before = counter.bits_q15;
    code_residual_coding(bins, levels.at(at.x, at.y), log2_block_size, false,
                         intra_scan(modes[block].mode, log2_block_size, false));
    residual_bits += counter.bits_q15 - before;
  }
  return residual_bits;
}

}  // namespace

int estimate_intra_luma_bits(const CabacCoder& estimator, std::span<const IntraLumaMode> modes,
                             unsigned cbf_mask, ConstPlane16 levels, int log2_block_size,
                             LumaResidualCount* residual) {
  // The counter is kept with its contexts as they stand after the count, so that the luma need not
  // be coded again to reach them. `estimator` itself stays unchanged on both paths.
  if (residual) {
    residual->counter = estimator;
    residual->bits_q15 =
        count_intra_luma(residual->counter, modes, cbf_mask, levels, log2_block_size);
    residual->log2_block_size = log2_block_size;
    return residual->counter.whole_bits();
  }
  CabacCoder copy = estimator;
  count_intra_luma(copy, modes, cbf_mask, levels, log2_block_size);
  return copy.whole_bits();
}

}  // namespace rizid
