// Picks the few luma modes of a block that are worth coding on trial.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "analysis/intra_reference.h"

namespace rizid {

// Distinct modes, in the order in which they were added.
class ModeShortlist {
 public:
  void add(int mode) {
    if (std::find(begin(), end(), mode) == end()) modes_[count_++] = static_cast<uint8_t>(mode);
  }
  const uint8_t* begin() const { return modes_.data(); }
  const uint8_t* end() const { return modes_.data() + count_; }

 private:
  std::array<uint8_t, 6> modes_{};
  int count_ = 0;
};

// By SATD over all modes: the best, or from 16x16 up the three best, then the most probable modes.
ModeShortlist rank_intra_modes(IntraReference& reference, ConstPlane source, int size,
                               const MostProbableModes& mpms);

// By SAD, below 16x16 in a coarse and a fine pass: the best, then the best most probable mode that
// was measured. Empty for a 32x32 block whose best SAD exceeds `inter_cost`.
ModeShortlist rank_intra_modes_fast(IntraReference& reference, ConstPlane source, int size,
                                    const MostProbableModes& mpms, int inter_cost);

}  // namespace rizid
