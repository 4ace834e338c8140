// The motion that a PU can inherit or be predicted from (8.5.3.2), for slices that use reference 0
// of each list, whose lists name different pictures and whose collocated picture is that of list 0.
#pragma once

#include <array>

#include "analysis/motion_search.h"
#include "records/cu_record.h"
#include "records/frame_context.h"

namespace rizid {

// A PU under analysis.
struct PuLocation {
  const CuRecord& cu;
  PartMode part_mode;
  int index;
  const Motion& first_pu;  // the motion of PU 0, which is not in the maps yet; read for PU 1 only

  Rect in_cu() const { return inter_pu_rect(part_mode, cu.size(), index); }
  Rect in_picture() const {
    const Rect rect = in_cu();
    const Position origin = cu.in_picture();
    return {origin.x + rect.x, origin.y + rect.y, rect.width, rect.height};
  }
};

using MergeList = std::array<Motion, kMaxNumMergeCand>;

// The motion around a PU in space and time, gathered once for all its candidate lists.
struct MotionNeighbours {
  // Null where there is no inter-predicted neighbour.
  const Motion* a0;  // below left
  const Motion* a1;  // left
  const Motion* b0;  // above right
  const Motion* b1;  // above
  const Motion* b2;  // above left
  Motion temporal;   // scaled to each list of the slice; uses no list if there is none
};

MotionNeighbours inter_analysis_locate_neighbours(const FrameContext& frame, const PuLocation& pu);

MergeList inter_analysis_build_merge_list(const FrameContext& frame, const PuLocation& pu,
                                          MotionNeighbours neighbours);

MvPredictors inter_analysis_build_amvp_list(const FrameContext& frame,
                                            const MotionNeighbours& neighbours, int list);

// A vector that spans the POC distance `td`, stretched to span `tb`.
Mv inter_analysis_scale_mv(Mv mv, int tb, int td);

}  // namespace rizid
