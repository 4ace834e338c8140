// The rate-distortion cost of a CU candidate: squared error plus lambda times whole bits.
#pragma once

#include "records/ctu_coding_context.h"
#include "records/cu_record.h"

namespace rizid {

// Scores a candidate whose residual is coded, and gives it the estimator that follows its syntax.
// If its distortion alone exceeds `limit`, that is returned and nothing is estimated.
double score_candidate(const CtuCodingContext& coding, const CuRecord& cu, CuCandidate& candidate,
                       double limit = kMaxCost);

// Codes the candidate's residual exactly, then scores it.
double analyze_cu_rd_cost(CtuCodingContext& coding, const CuRecord& cu, CuCandidate& candidate,
                          double limit = kMaxCost);

}  // namespace rizid
