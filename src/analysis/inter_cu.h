// The inter coding of a CU in a P or B slice. Both functions leave it, coded and scored, as the
// CU's best candidate and return its cost.
#pragma once

#include "analysis/inter_analysis_context.h"
#include "records/cu_record.h"

namespace rizid {

// The cheapest of the part modes, coded with the fast transforms.
double analyze_inter_cu(InterAnalysisContext& context, CuRecord& cu);

// 2Nx2N alone, coded exactly.
double analyze_inter_cu_fast(InterAnalysisContext& context, CuRecord& cu);

}  // namespace rizid
