// The motion of one PU: the best merge candidate, or what a search finds if that is cheaper.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "analysis/inter_analysis_context.h"
#include "analysis/motion_candidates.h"

namespace rizid {

// Per list, the vectors of a CU's PUs, from which later searches in the CU start.
struct SearchSeeds {
  std::array<std::array<Mv, 2>, 2> mvs{};  // [list][PU]
  int pu_count = 1;

  std::span<const Mv> of_list(int list) const { return {mvs[list].data(), size_t(pu_count)}; }
};

struct InterPuChoice {
  PredictionUnit unit;
  uint32_t cost = kMaxDistortion;  // of the prediction and a searched vector, not the residual
  // The PU's vector in each list. For an unused list it is what the search found there, or without
  // a search the CU's seed.
  std::array<Mv, 2> mvs{};
};

InterPuChoice analyze_inter_pu(InterAnalysisContext& context, const PuLocation& pu,
                               const SearchSeeds& seeds);

}  // namespace rizid
