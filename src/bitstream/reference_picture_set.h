// Short-term reference picture sets predicted from one another (7.4.8).
#pragma once

#include "records/parameter_sets.h"
#include "records/slice_state.h"

namespace rizid {

// The range of a delta POC, and the largest step that the syntax can code.
inline constexpr int kMinDeltaPoc = -(1 << 15);
inline constexpr int kMaxDeltaPoc = (1 << 15) - 1;
inline constexpr int kMaxDeltaPocStep = 1 << 15;

// The delta POC that entry `entry` of a predicted set stands for.
int predicted_delta_poc(const StRefPicSet& set, const StRefPicSet& reference, int entry);

// Fills in the pictures of `set`, and its ref_num_delta_pocs, from its delta_rps and entries
// (7-61, 7-62). Like every legal set, `reference` must have fewer than 16 pictures.
void derive_predicted_pictures(StRefPicSet& set, const StRefPicSet& reference);

// How a slice header sends the explicit set `wanted`: as an equal set of the SPS, else predicted
// from one, else as it is. The result's `set` lists the wanted pictures in every case.
SliceRps choose_slice_rps(const SequenceParameterSet& sps, const StRefPicSet& wanted);

}  // namespace rizid
