#include "analysis/motion_candidates.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <span>
#include <utility>

namespace rizid {
namespace {

// `at` is relative to the CU.
const Motion* spatial_neighbour(const PuLocation& pu, Position at) {
  const CuRecord& cu = pu.cu;
  if (Rect{0, 0, cu.size(), cu.size()}.contains(at)) return &pu.first_pu;
  return cu.ctu->cus[cu.at + at].intra ? nullptr : &cu.ctu->motion_at(cu.at + at);
}

// Calls visit(neighbour, its position relative to the CU) for each of the five.
template <class Visit>
void for_each_spatial(MotionNeighbours& n, const Rect& pu, Visit visit) {
  const int right = pu.x + pu.width;
  const int bottom = pu.y + pu.height;
  visit(n.a0, Position{pu.x - 1, bottom});
  visit(n.a1, Position{pu.x - 1, bottom - 1});
  visit(n.b0, Position{right, pu.y - 1});
  visit(n.b1, Position{right - 1, pu.y - 1});
  visit(n.b2, Position{pu.x - 1, pu.y - 1});
}

// PUs of one parallel merge region do not merge with each other, and those of an 8x8 CU all take
// the neighbours of the whole CU. Returns the PU whose neighbours these now are.
PuLocation apply_merge_region(const FrameContext& frame, const PuLocation& pu,
                              MotionNeighbours& n) {
  const int log2_region = frame.params.pps.log2_parallel_merge_level;
  if (log2_region == 2) return pu;

  const PuLocation owner =
      pu.cu.size() == 8 ? PuLocation{pu.cu, PartMode::k2Nx2N, 0, pu.first_pu} : pu;
  n = inter_analysis_locate_neighbours(frame, owner);
  const Rect rect = owner.in_cu();
  const auto region_of = [&](Position at) {
    return Position{(pu.cu.at.x + at.x) >> log2_region, (pu.cu.at.y + at.y) >> log2_region};
  };
  for_each_spatial(n, rect, [&](const Motion*& neighbour, Position at) {
    if (region_of(at) == region_of({rect.x, rect.y})) neighbour = nullptr;
  });
  return owner;
}

// The collocated picture keeps the motion of the top-left unit of each 16x16 block.
const Motion& collocated_motion(const StorablePicture& collocated, int x, int y) {
  return collocated.motion()(x >> 4 << 2, y >> 4 << 2);
}

Motion inter_analysis_get_temporal_mv(const FrameContext& frame, const PuLocation& pu) {
  const EncoderParams& params = frame.params;
  const StorablePicture& collocated = *frame.references[0];
  if (!params.sps.sps_temporal_mvp_enabled_flag || collocated.slice_type == SliceType::kI)
    return {};

  const Rect block = pu.in_picture();
  const int right = block.x + block.width;
  const int bottom = block.y + block.height;
  const int ctu_bottom = std::min(pu.cu.ctu->origin.y + params.ctu_size(), params.coded_height());
  Motion motion;
  if (right < params.coded_width() && bottom < ctu_bottom) {
    motion = collocated_motion(collocated, right, bottom);
  }
  if (!motion.is_inter()) {
    motion = collocated_motion(collocated, block.x + block.width / 2, block.y + block.height / 2);
  }
  if (!motion.is_inter()) return {};

  // Every B picture here has a reference that follows it, which selects list 1.
  const bool b_slice = frame.slice.type == SliceType::kB;
  const int from = motion.is_bi() && b_slice ? 1 : motion.first_list();
  const auto scaled_to = [&](int list) {
    return inter_analysis_scale_mv(motion.mv[from], frame.picture->poc_distance[list],
                                   collocated.poc_distance[from]);
  };
  return b_slice ? Motion::bi(scaled_to(0), scaled_to(1)) : Motion::uni(0, scaled_to(0));
}

class MergeListBuilder {
 public:
  void add_neighbours(const MotionNeighbours& n) {
    const auto differs = [](const Motion* motion, const Motion* other) {
      return motion && (!other || *motion != *other);
    };
    if (n.a1) add(*n.a1);
    if (differs(n.b1, n.a1)) add(*n.b1);
    if (differs(n.b0, n.b1)) add(*n.b0);
    if (differs(n.a0, n.a1)) add(*n.a0);
    if (count_ < 4 && differs(n.b2, n.a1) && differs(n.b2, n.b1)) add(*n.b2);
    if (n.temporal.is_inter()) add(n.temporal);
  }

  // Pairs the list-0 motion of one candidate with the list-1 motion of another (8.5.3.2.4).
  void add_combined() {
    const int originals = count_;
    for (int later = 1; later < originals; ++later) {
      for (int earlier = 0; earlier < later; ++earlier) {
        combine(list_[earlier], list_[later]);
        combine(list_[later], list_[earlier]);
      }
    }
  }

  MergeList filled_with(const Motion& zero) {
    std::fill(list_.begin() + count_, list_.end(), zero);
    return list_;
  }

 private:
  void add(const Motion& motion) {
    if (count_ < kMaxNumMergeCand) list_[count_++] = motion;
  }
  void combine(const Motion& first, const Motion& second) {
    if (first.uses(0) && second.uses(1)) add(Motion::bi(first.mv[0], second.mv[1]));
  }

  MergeList list_;
  int count_ = 0;
};

using NeighbourGroup = std::span<const Motion* const>;

// The first vector of the group that points at the picture of `list`.
std::optional<Mv> unscaled_predictor(NeighbourGroup group, int list) {
  for (const Motion* motion : group) {
    if (motion && motion->uses(list)) return motion->mv[list];
  }
  return {};
}

// The vector of the group's first neighbour, scaled if it points at the other list's picture.
std::optional<Mv> scaled_predictor(NeighbourGroup group, int list, const StorablePicture& picture) {
  for (const Motion* motion : group) {
    if (!motion) continue;
    const int from = motion->uses(list) ? list : 1 - list;
    return inter_analysis_scale_mv(motion->mv[from], picture.poc_distance[list],
                                   picture.poc_distance[from]);
  }
  return {};
}

}  // namespace

Mv inter_analysis_scale_mv(Mv mv, int tb, int td) {
  // No distance is 0, except in the stale motion of a picture that ran out of memory half-way.
  if (tb == td || td == 0) return mv;
  tb = std::clamp(tb, -128, 127);
  td = std::clamp(td, -128, 127);
  const int tx = (16384 + std::abs(td) / 2) / td;
  const int factor = std::clamp((tb * tx + 32) >> 6, -4096, 4095);
  const auto scale = [factor](int component) {
    const int product = factor * component;
    const int magnitude = (std::abs(product) + 127) >> 8;
    return std::clamp(product < 0 ? -magnitude : magnitude, -32768, 32767);
  };
  return {scale(mv.x), scale(mv.y)};
}

MotionNeighbours inter_analysis_locate_neighbours(const FrameContext& frame, const PuLocation& pu) {
  MotionNeighbours neighbours;
  for_each_spatial(neighbours, pu.in_cu(), [&](const Motion*& neighbour, Position at) {
    neighbour = spatial_neighbour(pu, at);
  });
  neighbours.temporal = inter_analysis_get_temporal_mv(frame, pu);
  return neighbours;
}

MergeList inter_analysis_build_merge_list(const FrameContext& frame, const PuLocation& pu,
                                          MotionNeighbours neighbours) {
  const PuLocation owner = apply_merge_region(frame, pu, neighbours);
  // Merging the second PU with the first would only repeat 2Nx2N.
  if (owner.index == 1) (is_stacked(owner.part_mode) ? neighbours.b1 : neighbours.a1) = nullptr;

  MergeListBuilder builder;
  builder.add_neighbours(neighbours);
  if (frame.slice.type == SliceType::kP) return builder.filled_with(Motion::uni(0, {}));

  builder.add_combined();
  MergeList list = builder.filled_with(Motion::bi({}, {}));
  if (!allows_bi_prediction(pu.in_cu())) {
    for (Motion& motion : list) {
      if (motion.is_bi()) motion = Motion::uni(0, motion.mv[0]);
    }
  }
  return list;
}

MvPredictors inter_analysis_build_amvp_list(const FrameContext& frame,
                                            const MotionNeighbours& neighbours, int list) {
  const std::array left = {neighbours.a0, neighbours.a1};
  const std::array above = {neighbours.b0, neighbours.b1, neighbours.b2};

  // At most one spatial predictor is scaled: the left one, or without one the above one.
  std::optional<Mv> a = unscaled_predictor(left, list);
  if (!a) a = scaled_predictor(left, list, *frame.picture);
  std::optional<Mv> b = unscaled_predictor(above, list);
  if (!a) a = std::exchange(b, scaled_predictor(above, list, *frame.picture));

  // Then the temporal one, zero if there is none, and zero after it. Each case is returned whole:
  // filled at a varying index, the array went to memory in pieces and was loaded back as one word,
  // which stalls.
  const Mv temporal = neighbours.temporal.mv[list];
  if (a && b && *b != *a) return {*a, *b};
  if (a || b) return {a ? *a : *b, temporal};
  return {temporal, Mv{}};
}

}  // namespace rizid
