// Divides a CTU into CUs: each node is coded whole and as four sub-CUs, and the cheaper way stays.
#pragma once

#include "analysis/inter_analysis_context.h"
#include "analysis/intra_analysis_context.h"
#include "records/ctu_coding_context.h"

namespace rizid {

struct DepthRange {
  int lowest;   // shallower CUs are split unseen
  int highest;  // a CU of this depth is not split

  friend bool operator==(DepthRange, DepthRange) = default;
};

// The depths worth trying for a CU, judged by the CUs to its left and above.
DepthRange analyze_predict_depth_range(const CuRecord& cu, bool fast_mode);

// Decides and stores the CU in the coding context's record of `depth`, moves that record's
// estimator past it and returns its cost.
double analyze_cu_quadtree(CtuCodingContext& coding, IntraAnalysisContext& intra,
                           InterAnalysisContext& inter, int depth);

}  // namespace rizid
