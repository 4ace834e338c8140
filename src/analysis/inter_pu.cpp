#include "analysis/inter_pu.h"

#include <algorithm>

#include "analysis/motion_compensation.h"

namespace rizid {
namespace {

struct PuAnalysis {
  InterAnalysisContext& context;
  const PuLocation& pu;
  Rect block;  // in the picture
  ConstPlane source;
  MotionNeighbours neighbours;

  uint32_t distortion(const Motion& motion) const {
    return inter_analysis_candidate_distortion(context, source, block, motion);
  }
};

// By distortion alone. Candidates that point far down are passed over, as those lines of the
// reference may not be coded yet; the range counts full samples and is held against quarters. So
// are those beyond the bound that the stream declares, which scaled temporal candidates can reach.
InterPuChoice inter_analysis_choose_merge(const PuAnalysis& analysis) {
  const FrameContext& frame = *analysis.context.frame;
  const MergeList candidates =
      inter_analysis_build_merge_list(frame, analysis.pu, analysis.neighbours);

  InterPuChoice best;
  for (uint8_t index = 0; index < candidates.size(); ++index) {
    const Motion& motion = candidates[index];
    if (std::max(motion.mv[0].y, motion.mv[1].y) > frame.params.vertical_search_range) continue;
    if (!frame.params.mv_bound.holds(motion)) continue;
    const auto here = candidates.begin() + index;
    if (std::find(candidates.begin(), here, motion) != here) continue;

    if (const uint32_t cost = analysis.distortion(motion); cost < best.cost) {
      best.cost = cost;
      best.unit = {.motion = motion, .merge = true, .merge_idx = index};
    }
  }
  return best;
}

MotionSearchResult inter_analysis_search_pu_list(const PuAnalysis& analysis, int list,
                                                 const SearchSeeds& seeds, PredictionUnit& unit) {
  InterAnalysisContext& context = analysis.context;
  const FrameContext& frame = *context.frame;
  const bool seeded = context.list_count == 1 || analysis.pu.cu.depth > 0;
  const MotionSearchTask task = {*frame.references[list],
                                 analysis.source,
                                 analysis.block,
                                 inter_analysis_build_amvp_list(frame, analysis.neighbours, list),
                                 seeded ? seeds.of_list(list) : std::span<const Mv>{},
                                 &context.satd_memo,
                                 list};
  const MotionSearchResult found = motion_search_run(context.search, task);
  unit.mvp_idx[list] = static_cast<uint8_t>(found.mvp_idx);
  unit.mvd[list] = found.mv - task.predictors[found.mvp_idx];
  return found;
}

// Searches each list, then takes the cheapest of list 0, list 1 and both.
InterPuChoice inter_analysis_choose_direction(const PuAnalysis& analysis,
                                              const SearchSeeds& seeds) {
  InterPuChoice best;
  const auto offer = [&best](const Motion& motion, uint32_t cost) {
    if (cost >= best.cost) return;
    best.cost = cost;
    best.unit.motion = motion;
  };

  uint32_t mv_costs = 0;
  for (int list = 0; list < analysis.context.list_count; ++list) {
    const MotionSearchResult found =
        inter_analysis_search_pu_list(analysis, list, seeds, best.unit);
    best.mvs[list] = found.mv;
    mv_costs += found.mv_cost;
    offer(Motion::uni(list, found.mv), found.cost);
  }
  if (analysis.context.list_count == 2 && allows_bi_prediction(analysis.block)) {
    const Motion both = Motion::bi(best.mvs[0], best.mvs[1]);
    offer(both, mv_costs + analysis.distortion(both));
  }
  return best;
}

}  // namespace

InterPuChoice analyze_inter_pu(InterAnalysisContext& context, const PuLocation& pu,
                               const SearchSeeds& seeds) {
  const Rect rect = pu.in_cu();
  const PuAnalysis analysis = {context, pu, pu.in_picture(), pu.cu.source[kLuma].at(rect.x, rect.y),
                               inter_analysis_locate_neighbours(*context.frame, pu)};

  InterPuChoice merged = inter_analysis_choose_merge(analysis);
  merged.mvs = pu.cu.seed;

  // A merge that is off by no more than about one per sample is not worth a search. Exactly one
  // per sample counts as close enough in P slices but not in B slices: nothing derives that
  // difference, and it is kept because it decides every stream on record.
  const uint32_t area = rect.width * rect.height;
  if (context.list_count == 1 ? merged.cost > area : merged.cost >= area) {
    const InterPuChoice searched = inter_analysis_choose_direction(analysis, seeds);
    if (searched.cost < merged.cost) return searched;
    merged.mvs = searched.mvs;
  }
  for (int list = 0; list < 2; ++list) {
    if (merged.unit.motion.uses(list)) merged.mvs[list] = merged.unit.motion.mv[list];
  }
  return merged;
}

}  // namespace rizid
