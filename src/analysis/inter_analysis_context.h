#pragma once

#include <xmmintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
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

// Temporal candidates read the collocated picture's motion, one entry for each 16x16 block, from
// lines of its map that lie far apart and were written long before. So a CTU asks ahead for the
// entries that it and the next CTU will read, which then arrive together rather than one miss at a
// time. (In a function of its own, which would do nothing else, GCC takes the prefetches for a
// computation without effects and drops the call.)
inline void inter_analysis_start_ctu(InterAnalysisContext& context, Position origin) {
  context.satd_memo.start_ctu(origin);

  const FrameContext& frame = *context.frame;
  const StorablePicture* const collocated = frame.references[0];
  if (frame.slice.type == SliceType::kI || !frame.params.sps.sps_temporal_mvp_enabled_flag ||
      !collocated || collocated->slice_type == SliceType::kI) {
    return;
  }
  const PlaneView<Motion> map = collocated->motion();
  const int size = frame.params.ctu_size();
  const int first = origin.x / 4;
  const ptrdiff_t bytes =
      (std::min(origin.x + 2 * size, collocated->width) / 4 - first) * ptrdiff_t{sizeof(Motion)};
  for (int y = origin.y; y < std::min(origin.y + size, collocated->height); y += 16) {
    const auto* const line = reinterpret_cast<const char*>(&map(first, y / 4));
    for (ptrdiff_t offset = 0; offset < bytes; offset += 64) {
      _mm_prefetch(line + offset, _MM_HINT_T0);
    }
  }
}

}  // namespace rizid
