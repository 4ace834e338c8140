#include "analysis/motion_search.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "kernels/distortion.h"
#include "records/cu_record.h"

namespace rizid {
namespace {

// Full samples by which the last hexagon, the square and the diamonds can overrun the limits.
constexpr int kSearchMargin = 5;

// The distinct values of max(1, round(2^((QP - 12) / 6))), one for each cost table.
constexpr std::array kMotionLambdas = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 13, 14, 16, 18,
                                       20, 23, 25, 29, 32, 36, 40, 45, 51, 57, 64, 72, 81, 91};

// The table of each QP: the last whose lambda - 1/2 does not exceed 2^((QP - 12) / 6).
constexpr auto kTableOfQp = [] {
  std::array<uint8_t, kMaxQp + 1> tables{};
  for (int qp = 0; qp <= kMaxQp; ++qp) {
    for (uint8_t i = 1; i < kMotionLambdas.size(); ++i) {
      const double threshold = kMotionLambdas[i] - 0.5;
      if (threshold * threshold <= power_of_two_in_thirds(qp - 12)) tables[qp] = i;
    }
  }
  return tables;
}();

// In quarter samples. Each step of the hexagon brings three new points into view: those of the
// direction just taken and of the directions on either side.
constexpr std::array<Mv, 6> kHexagon = {{{-8, 0}, {-4, 8}, {4, 8}, {8, 0}, {4, -8}, {-4, -8}}};
constexpr auto kHexagonArcs = [] {  // by their first direction
  std::array<std::array<Mv, 3>, 6> arcs;
  for (int i = 0; i < 6; ++i) arcs[i] = {kHexagon[i], kHexagon[(i + 1) % 6], kHexagon[(i + 2) % 6]};
  return arcs;
}();
constexpr std::array<Mv, 4> kSquareFirstHalf = {{{-4, -4}, {-4, 0}, {-4, 4}, {0, -4}}};
constexpr std::array<Mv, 4> kSquareSecondHalf = {{{0, 4}, {4, -4}, {4, 0}, {4, 4}}};

// Up, down, left and right; after a step, all of them but the way back.
struct Diamond {
  std::array<Mv, 4> all;
  std::array<std::array<Mv, 3>, 4> after;

  explicit constexpr Diamond(int radius)
      : all{{{0, -radius}, {0, radius}, {-radius, 0}, {radius, 0}}} {
    for (int i = 0; i < 4; ++i) std::remove_copy(all.begin(), all.end(), after[i].begin(), -all[i]);
  }
};
constexpr Diamond kHalfSampleDiamond(2);
constexpr Diamond kQuarterSampleDiamond(1);

// What vectors cost against one predictor. No searched vector is longer than half the table's
// reach, but a scaled predictor can be; it is priced as if it ended there.
class CentredMvCosts {
 public:
  CentredMvCosts(const MvCostTables::Table& table, Mv predictor)
      : x_(centred_on(table, predictor.x)), y_(centred_on(table, predictor.y)) {}

  uint32_t operator()(Mv mv) const { return x_[mv.x] + y_[mv.y]; }

 private:
  static const uint16_t* centred_on(const MvCostTables::Table& table, int component) {
    constexpr int kLongest = MvCostTables::kReach / 2;
    return &table[MvCostTables::kReach - std::clamp(component, -kLongest, kLongest)];
  }

  const uint16_t* x_;
  const uint16_t* y_;
};

enum class Measure { kSad, kSatd };

constexpr int kNoDirection = -1;

class MotionSearch {
 public:
  MotionSearch(MotionSearchContext& context, const MotionSearchTask& task)
      : context_(context),
        task_(task),
        mv_costs_{
            {{*context.mv_costs, task.predictors[0]}, {*context.mv_costs, task.predictors[1]}}} {}

  MotionSearchResult run() {
    const Point start = best_start();
    const Point full_sample = search_square(search_hexagon(nearest_full_sample(start)));
    Point best = motion_search_refine_subpel(full_sample.cost <= start.cost ? full_sample : start);
    // Where a stream allows less motion than the search's margin, the limits cross and the search
    // may end beyond what the stream allows; the vector is then brought back inside.
    if (!context_.bound.holds(best.mv)) {
      const Mv mv = context_.bound.clamp(best.mv);
      best = context_.sad_only ? measured<Measure::kSad>(mv) : measured<Measure::kSatd>(mv);
    }
    return {best.mv, motion_search_choose_mvp_idx(best.mv), motion_search_mv_cost(best.mv),
            best.cost};
  }

 private:
  struct Point {
    Mv mv;
    uint32_t cost = kMaxDistortion;
  };

  uint32_t motion_search_mv_cost(Mv mv) const {
    return std::min(mv_costs_[0](mv), mv_costs_[1](mv));
  }
  int motion_search_choose_mvp_idx(Mv mv) const { return mv_costs_[0](mv) > mv_costs_[1](mv); }

  ConstPlane block_at(Mv mv) const {
    const Rect& block = task_.block;
    return luma_reference_block(task_.reference, ReferencePosition::of(block, mv), block.width,
                                block.height, context_.spare.view());
  }

  template <Measure kMeasure>
  uint32_t distortion(Mv mv) const {
    if (kMeasure == Measure::kSatd && task_.satds) {
      return task_.satds->satd(task_.source, task_.block, task_.list, mv,
                               [&] { return block_at(mv); });
    }
    constexpr auto kKernel = kMeasure == Measure::kSad ? sad_wxh : satd_wxh;
    return kKernel(task_.source, block_at(mv), task_.block.width, task_.block.height);
  }

  template <Measure kMeasure>
  Point measured(Mv mv) const {
    return {mv, distortion<kMeasure>(mv) + motion_search_mv_cost(mv)};
  }

  template <Measure kMeasure, size_t kCount>
  std::array<uint32_t, kCount> distortions(const std::array<Mv, kCount>& mvs) const {
    const PaddedPlanes& planes = task_.reference.phase_planes;
    std::array<const uint8_t*, kCount> blocks;
    bool ready_made = kMeasure == Measure::kSad;
    for (size_t i = 0; ready_made && i < kCount; ++i) {
      const auto at = ReferencePosition::of(task_.block, mvs[i]);
      ready_made = at.phase() < planes.count();
      if (ready_made) blocks[i] = &planes[at.phase()](at.x, at.y);
    }
    if (ready_made) {
      constexpr auto kKernel = std::get<kCount - 3>(std::pair{&sad_x3, &sad_x4});
      return kKernel(task_.source, blocks, planes[0].stride, task_.block.width, task_.block.height);
    }
    std::array<uint32_t, kCount> values;
    for (size_t i = 0; i < kCount; ++i) values[i] = distortion<kMeasure>(mvs[i]);
    return values;
  }

  // Makes the cheapest point around `centre` the best one if it is cheaper; ties stay with the
  // earlier point. Returns the index of the point taken, or kNoDirection.
  template <Measure kMeasure = Measure::kSad, size_t kCount>
  int try_around(Mv centre, const std::array<Mv, kCount>& offsets, Point& best) const {
    std::array<Mv, kCount> mvs;
    for (size_t i = 0; i < kCount; ++i) mvs[i] = centre + offsets[i];
    const std::array<uint32_t, kCount> values = distortions<kMeasure>(mvs);

    // With the index in its low bits, the lowest cost is found without a branch to mispredict.
    constexpr int kIndexBits = 3;
    uint32_t lowest = best.cost << kIndexBits;
    for (uint32_t i = 0; i < kCount; ++i) {
      lowest =
          std::min(lowest, (values[i] + motion_search_mv_cost(mvs[i])) << kIndexBits | (i + 1));
    }
    const int taken = static_cast<int>(lowest % (1 << kIndexBits)) - 1;
    if (taken != kNoDirection) best = {mvs[taken], lowest >> kIndexBits};
    return taken;
  }

  // The limits cross when an imported stream allows next to no motion; the upper one then holds.
  Mv clamp_to_limits(Mv mv) const {
    return {std::min(std::max<int>(mv.x, 4 * context_.min_mv.x), 4 * context_.max_mv.x),
            std::min(std::max<int>(mv.y, 4 * context_.min_mv.y), 4 * context_.max_mv.y)};
  }

  Point best_start() const {
    std::array<Mv, 5> starts;
    size_t count = 0;
    const auto add = [&](Mv candidate) {
      const Mv mv = clamp_to_limits(candidate);
      const auto tried = starts.begin() + count;
      if (std::find(starts.begin(), tried, mv) == tried) starts[count++] = mv;
    };
    for (const Mv predictor : task_.predictors) add(predictor);
    add({});
    for (const Mv seed : task_.seeds) add(seed);

    // Four or three at once where a kernel measures them together, reading the source once.
    std::array<uint32_t, 5> sads;
    size_t done = 0;
    const auto take = [&](const auto& values) {
      std::copy(values.begin(), values.end(), sads.begin());
      done = values.size();
    };
    if (count >= 4) {
      take(distortions<Measure::kSad>(std::array{starts[0], starts[1], starts[2], starts[3]}));
    } else if (count == 3) {
      take(distortions<Measure::kSad>(std::array{starts[0], starts[1], starts[2]}));
    }
    for (; done < count; ++done) sads[done] = distortion<Measure::kSad>(starts[done]);

    Point best;
    for (size_t i = 0; i < count; ++i) {
      const uint32_t cost = sads[i] + motion_search_mv_cost(starts[i]);
      if (cost < best.cost) best = {starts[i], cost};
    }
    return best;
  }

  Point nearest_full_sample(Point point) const {
    const Mv mv = {(point.mv.x + 2) & ~3, (point.mv.y + 2) & ~3};
    return mv == point.mv ? point : measured<Measure::kSad>(mv);
  }

  // Tries three neighbouring directions from `first` on; returns the one taken, if any.
  int try_hexagon_arc(Mv centre, int first, Point& best) const {
    const int taken = try_around(centre, kHexagonArcs[first % 6], best);
    return taken == kNoDirection ? kNoDirection : (first + taken) % 6;
  }

  Point search_hexagon(const Point start) const {
    Point best = start;
    const int first_half = try_hexagon_arc(start.mv, 0, best);
    const int second_half = try_hexagon_arc(start.mv, 3, best);
    int direction = std::max(first_half, second_half);
    for (int steps = 1; direction != kNoDirection && steps < context_.hexagon_budget; ++steps) {
      if (clamp_to_limits(best.mv) != best.mv) break;
      direction = try_hexagon_arc(best.mv, direction + 5, best);
    }
    return best;
  }

  Point search_square(const Point centre) const {
    Point best = centre;
    try_around(centre.mv, kSquareFirstHalf, best);
    try_around(centre.mv, kSquareSecondHalf, best);
    return best;
  }

  // At most two steps.
  template <Measure kMeasure>
  Point search_diamond(Point best, const Diamond& diamond) const {
    const int taken = try_around<kMeasure>(best.mv, diamond.all, best);
    if (taken != kNoDirection) try_around<kMeasure>(best.mv, diamond.after[taken], best);
    return best;
  }

  Point motion_search_refine_subpel(Point start) const {
    using enum Measure;
    const Point half = search_diamond<kSad>(start, kHalfSampleDiamond);
    return context_.sad_only
               ? search_diamond<kSad>(half, kQuarterSampleDiamond)
               : search_diamond<kSatd>(measured<kSatd>(half.mv), kQuarterSampleDiamond);
  }

  MotionSearchContext& context_;
  const MotionSearchTask& task_;
  const std::array<CentredMvCosts, 2> mv_costs_;  // per predictor
};

}  // namespace

void motion_search_build_mv_cost_tables(MvCostTables& tables) {
  constexpr int kReach = MvCostTables::kReach;
  std::vector<float> bits(kReach + 1, 0.718f);
  for (int distance = 1; distance <= kReach; ++distance) {
    // Rounded from double precision, the logarithm is the same with every math library.
    const auto logarithm = static_cast<float>(std::log(distance + 1.0));
    bits[distance] = 2 * logarithm / 0.6931472f + 0.718f + 1.0f;
  }
  for (size_t i = 0; i < kMotionLambdas.size(); ++i) {
    for (int distance = 0; distance <= kReach; ++distance) {
      tables.tables[i][kReach + distance] = tables.tables[i][kReach - distance] =
          static_cast<uint16_t>(bits[distance] * static_cast<float>(kMotionLambdas[i]) + 0.5f);
    }
  }
}

void motion_search_set_lambda(MotionSearchContext& context, const MvCostTables& tables, int qp) {
  context.mv_costs = &tables.tables[kTableOfQp[qp]];
}

void motion_search_set_mv_limits(MotionSearchContext& context, const EncoderParams& params,
                                 Position origin) {
  const int range = params.horizontal_search_range;
  const int room_right = params.config.aligned_width() - origin.x - params.ctu_size();
  const int room_below = params.config.aligned_height() - origin.y - params.ctu_size();
  // Downwards the overrun never reaches the margin's fifth line, which leaves one to spare.
  context.min_mv = {kSearchMargin - std::min(range, origin.x + kPhasePlaneReach),
                    kSearchMargin - std::min(range, origin.y + kPhasePlaneReach - 1)};
  context.max_mv = {
      std::min(range, room_right + kPhasePlaneReach) - kSearchMargin,
      std::min(params.vertical_search_range, room_below + kPhasePlaneReach + 1) - kSearchMargin};
  context.bound = params.mv_bound;
}

MotionSearchResult motion_search_run(MotionSearchContext& context, const MotionSearchTask& task) {
  return MotionSearch(context, task).run();
}

}  // namespace rizid
