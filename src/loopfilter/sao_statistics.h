// How far the deblocked samples of each SAO edge category and band lie from the source.
#pragma once

#include <array>

#include "loopfilter/sao_classes.h"
#include "records/frame_context.h"

namespace rizid {

struct SaoTally {
  int count = 0;
  int sum = 0;  // of source minus deblocked

  // The change of the squared error when `offset` is added to these samples.
  constexpr int distortion(int offset) const { return count * offset * offset - 2 * offset * sum; }
  friend constexpr bool operator==(SaoTally, SaoTally) = default;
};

// Of one component of one CTU.
struct SaoStatistics {
  std::array<std::array<SaoTally, kSaoOffsets>, kSaoEdgeClasses> edges{};  // categories 1 to 4
  std::array<SaoTally, kSaoBands> bands{};
};

SaoStatistics sao_collect_stats(const FrameContext& frame, Component component, int col, int row);

}  // namespace rizid
