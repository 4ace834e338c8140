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
};

struct IntraLumaChoice {
  double cost = kMaxCost;  // kMaxCost: no mode was chosen and nothing was coded
  IntraLumaMode mode;
  TuResult coded;     // as the block is left
  bool exact = true;  // `cost` belongs to that coding, not to a trial whose transform saturated
};

// The three most probable modes of the block at `at` (8.4.2).
MostProbableModes intra_analysis_derive_mpm(const CtuRecord& ctu, Position at);

// Chooses the mode of `block` by rate and distortion among those that predict it best.
IntraLumaChoice analyze_intra_luma_mode(IntraAnalysisContext& context, const CuRecord& cu,
                                        const IntraLumaBlock& block);

}  // namespace rizid
