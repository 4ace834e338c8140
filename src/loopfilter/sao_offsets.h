// The offsets that suit the statistics of one component best, and what they gain.
#pragma once

#include "loopfilter/sao_statistics.h"
#include "records/sao_ctu_params.h"

namespace rizid {

// The kinds of offset, in the order they are tried: the edge classes, then this one.
inline constexpr int kSaoBandKind = kSaoEdgeClasses;

SaoComponentParams sao_estimate_offsets(const SaoStatistics& statistics, int kind, double lambda);

// The change of the squared error that `sao` brings; negative is a gain.
int sao_distortion(const SaoStatistics& statistics, const SaoComponentParams& sao);

}  // namespace rizid
