#pragma once

#include "analysis/intra_analysis_context.h"
#include "records/cu_record.h"
#include "transform/tu_residual.h"

namespace rizid {

// A luma prediction block of an intra CU: the whole CU, or a quadrant of an NxN CU.
struct IntraLumaBlock {
  Position at;  // in the CU
  int log2_size;
  Neighbours neighbours;
  Plane reconstruction;  // where the block is left, coded with the chosen mode
  Plane16 levels;
  LumaResidualCount* residual = nullptr;  // if given, receives the chosen mode's count
};

struct IntraLumaChoice {
  double cost = kMaxCost;  // kMaxCost: no mode was chosen and nothing was coded
  IntraLumaMode mode;
  TuResult coded;     // as the block is left
  bool exact = true;  // `cost` belongs to that coding, not to a trial whose transform saturated
};

// The three most probable modes of the block at `at` (8.4.2). Inline, so that the caller takes the
// modes as they are worked out: returned in a register, they were stored a byte at a time and
// loaded back as one word, which stalls.
inline MostProbableModes intra_analysis_derive_mpm(const CtuRecord& ctu, Position at) {
  const uint8_t left = ctu.intra_modes.left_of(at);
  const uint8_t above = ctu.intra_modes.above(at);
  if (left != above) {
    const auto is_new = [&](int mode) { return left != mode && above != mode; };
    const uint8_t third = is_new(kIntraPlanar) ? kIntraPlanar
                          : is_new(kIntraDc)   ? kIntraDc
                                               : kIntraVertical;
    return {left, above, third};
  }
  if (left < kIntraFirstAngular) return {kIntraPlanar, kIntraDc, kIntraVertical};
  return {left, static_cast<uint8_t>(2 + (left + 29) % 32),
          static_cast<uint8_t>(2 + (left - 1) % 32)};
}

// Chooses the mode of `block` by rate and distortion among those that predict it best.
IntraLumaChoice analyze_intra_luma_mode(IntraAnalysisContext& context, const CuRecord& cu,
                                        const IntraLumaBlock& block);

}  // namespace rizid
