#pragma once

#include <cstdint>

#include "analysis/inter_analysis_context.h"
#include "records/geometry.h"
#include "records/motion.h"

namespace rizid {

// Predicts the luma and chroma of `block`, given in the picture, exactly as a decoder does
// (8.5.3.3).
void inter_analysis_predict_pu(InterAnalysisContext& context, const Yuv& to, const Rect& block,
                               const Motion& motion);

// SATD, or in fast mode SAD, of the luma prediction. Bi-prediction is approximated by the mean of
// the two 8-bit predictions, which the phase planes hold ready.
uint32_t inter_analysis_candidate_distortion(InterAnalysisContext& context, ConstPlane source,
                                             const Rect& block, const Motion& motion);

}  // namespace rizid
