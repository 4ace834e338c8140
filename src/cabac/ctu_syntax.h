// Writing the coding quadtree of a CTU (7.3.8.4 to 7.3.8.9) and estimating what its pieces would
// cost. An estimate adds to the coder's `bits_q15` and moves its contexts as writing would.
// Positions are relative to the CTU.
#pragma once

#include <span>

#include "records/cabac_coder.h"
#include "records/ctu_record.h"
#include "records/cu_decision.h"
#include "records/encoder_params.h"
#include "records/slice_state.h"

namespace rizid {

struct SyntaxContext {
  const EncoderParams& params;
  const SliceState& slice;
  const CtuRecord& ctu;
};

// Writes the whole CTU from its `cus`, `decisions` and `levels`.
void encode_coding_quadtree(CabacCoder& writer, const SyntaxContext& context);

// Whether a quadtree node of `depth` begins a quantisation group, in whose first coded TU
// cu_qp_delta is due. Writer and estimators set `cu_qp_delta_pending` there.
inline bool starts_quantisation_group(const EncoderParams& params, int depth) {
  return params.pps.cu_qp_delta_enabled_flag && depth <= params.pps.diff_cu_qp_delta_depth;
}

void estimate_split_cu_flag(CabacCoder& estimator, const CtuRecord& ctu, Position at, int depth,
                            bool split);

// `cu` need not be stored in the CTU, only its left and above neighbours. `levels` starts at the
// CU's top-left corner. Counts every bin that writing the CU would write, cu_qp_delta included
// while the estimator's `cu_qp_delta_pending` is set. Where `luma` is given, it stands for the
// luma residual of the intra CU, which is then not counted again; it must have been counted from
// `estimator` as it stands, for the levels in `levels`.
void estimate_coding_unit(CabacCoder& estimator, const SyntaxContext& context, Position at,
                          const CuDecision& cu, const ConstLevels& levels,
                          const LumaResidualCount* luma = nullptr);

// The whole bits of one intra luma block, or of four in z-order: modes, cbf_luma and residuals.
// Bit i of `cbf_mask` belongs to block i, and `levels` starts at the first block. Where `residual`
// is given, the count is made in it and its residuals' part kept, which for the blocks of a CU
// estimate_coding_unit can take over.
int estimate_intra_luma_bits(const CabacCoder& estimator, std::span<const IntraLumaMode> modes,
                             unsigned cbf_mask, ConstPlane16 levels, int log2_block_size,
                             LumaResidualCount* residual = nullptr);

}  // namespace rizid
