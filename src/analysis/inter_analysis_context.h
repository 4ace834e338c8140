#pragma once

#include <array>
#include <cstdint>

#include "analysis/motion_search.h"
#include "analysis/reference_block.h"
#include "analysis/satd_memo.h"
#include "records/ctu_coding_context.h"
#include "records/frame_context.h"

namespace rizid {

// One thread's state of inter analysis. Nothing in it outlives a CU, but for the memo, which lasts
// for a CTU.
struct InterAnalysisContext {
  CtuCodingContext* coding = nullptr;
  const FrameContext* frame = nullptr;
  bool fast_mode = false;
  int list_count = 0;  // 1 in P slices, 2 in B slices

  MotionSearchContext search;
  std::array<BlockBuffer<uint8_t>, 2> predictions;  // per list
  std::array<BlockBuffer<int16_t>, 2> intermediates;
  SatdMemo satd_memo;  // of the searches and the merge candidates
};

inline void inter_analysis_bind(InterAnalysisContext& context, CtuCodingContext& coding,
                                const FrameContext& frame) {
  context.coding = &coding;
  context.frame = &frame;
  context.fast_mode = context.search.sad_only = frame.params.config.fast_mode;
  context.list_count = frame.slice.type == SliceType::kB ? 2 : 1;
  context.search.hexagon_budget = frame.params.motion_search_budget / 2;
  context.satd_memo.start_ctu({});
}

inline void inter_analysis_start_ctu(InterAnalysisContext& context, Position origin) {
  context.satd_memo.start_ctu(origin);
}

}  // namespace rizid
