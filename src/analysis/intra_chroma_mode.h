// The choice of the one mode that predicts both chroma planes of an intra CU. The candidate's luma
// modes must be decided.
#pragma once

#include "analysis/intra_analysis_context.h"
#include "records/cu_record.h"

namespace rizid {

// For a CU with one chroma TU per plane: leaves the predictions in the candidate.
void analyze_intra_chroma_mode(IntraAnalysisContext& context, const CuRecord& cu,
                               CuCandidate& candidate);

// For an NxN CU larger than 8x8, whose four chroma TUs predict from each other: also codes them.
void analyze_intra_chroma_mode_split(IntraAnalysisContext& context, const CuRecord& cu,
                                     CuCandidate& candidate);

}  // namespace rizid
