// Codes and reconstructs the residual of a whole CU, TU by TU.
#pragma once

#include "records/ctu_coding_context.h"
#include "records/cu_record.h"
#include "records/plane.h"

namespace rizid {

// An intra CU with four chroma TUs per plane.
constexpr bool has_split_intra_chroma(const CuDecision& decision) {
  return decision.part_mode == PartMode::kNxN && decision.log2_size > 3;
}

// Turns the candidate's prediction into its levels, its reconstruction and distortion, its
// coded-block flags and its skip flag. The intra analysis has coded the luma of an intra CU, and
// split chroma, already; those stay as they are.
void transform_quant_cu(CtuCodingContext& context, const ConstYuv& source, CuCandidate& candidate);

// The same for an inter CU with the fast transforms. Notes in the candidate whether that made a
// difference.
void transform_quant_cu_fast(CtuCodingContext& context, const ConstYuv& source,
                             CuCandidate& candidate);

void copy_levels(Plane16 to, ConstPlane16 from, int size);

}  // namespace rizid
