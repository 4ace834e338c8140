#pragma once

#include <array>
#include <cstdint>

#include "analysis/intra_reference.h"
#include "records/ctu_coding_context.h"

namespace rizid {

// Room for one TU that is being tried.
struct TrialTu {
  static constexpr int kSamples = kMaxTuSize * kMaxTuSize;

  alignas(64) uint8_t prediction[kSamples];
  alignas(64) uint8_t reconstruction[kSamples];
  alignas(64) int16_t levels[kSamples];
};

// One thread's state of intra analysis. Nothing in it outlives a block.
struct IntraAnalysisContext {
  CtuCodingContext* coding = nullptr;
  bool fast_mode = false;
  bool strong_smoothing = true;

  IntraReference reference;
  std::array<ReferenceSides, 2> chroma_sides;  // Cb, Cr
  TrialTu trial;
  alignas(64) int16_t nxn_levels[TrialTu::kSamples];
  // Counts of luma residuals: of a block's best mode and of the trial after it, which trade places
  // when the trial wins, and of four NxN blocks.
  std::array<LumaResidualCount, 2> mode_counts;
  LumaResidualCount nxn_count;
};

inline void intra_analysis_bind(IntraAnalysisContext& context, CtuCodingContext& coding) {
  context.coding = &coding;
  context.fast_mode = coding.params->config.fast_mode;
  context.strong_smoothing = coding.params->sps.strong_intra_smoothing_enabled_flag;
}

}  // namespace rizid
