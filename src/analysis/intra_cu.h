#pragma once

#include "analysis/intra_analysis_context.h"
#include "records/cu_record.h"

namespace rizid {

// Fills `candidate` with the CU's best intra coding: its partitioning, its modes, its luma coded
// and its chroma as transform_quant_cu expects it. May write over the CU's own area of the picture.
// Returns the cost of the luma, or kMaxCost if the CU has no intra candidate that can match
// `rival_cost`.
double analyze_intra_cu(IntraAnalysisContext& context, const CuRecord& cu, CuCandidate& candidate,
                        double rival_cost = kMaxCost);

}  // namespace rizid
