// Writing the sao() syntax of a CTU (7.3.8.3) and estimating what its pieces would cost. An
// estimate adds to the coder's `bits_q15` and moves its contexts as writing would.
#pragma once

#include "records/cabac_coder.h"
#include "records/sao_ctu_params.h"
#include "records/slice_state.h"

namespace rizid {

void encode_sao(CabacCoder& writer, const SaoCtuParams& sao, const SliceFlags& flags,
                bool merge_left_allowed, bool merge_up_allowed);

// sao_merge_left_flag or sao_merge_up_flag.
void estimate_sao_merge_flag(CabacCoder& estimator, bool merge);
void estimate_sao_luma_params(CabacCoder& estimator, const SaoCtuParams& sao);
void estimate_sao_chroma_params(CabacCoder& estimator, const SaoCtuParams& sao);

}  // namespace rizid
