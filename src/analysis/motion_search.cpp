#include "analysis/motion_search.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kernels/distortion.h"
#include "records/cu_record.h"

namespace rizid {
namespace {

constexpr int kSubSampleSteps = 2;  // at half samples, and again at quarter samples
// Full samples by which the last hexagon, the square and those steps can overrun the limits.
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
constexpr std::array<Mv, 4> kSquareFirstHalf = {{{-4, -4}, {-4, 0}, {-4, 4}, {0, -4}}};
constexpr std::array<Mv, 4> kSquareSecondHalf = {{{0, 4}, {4, -4}, {4, 0}, {4, 4}}};
// Up, down, left, right: direction ^ 1 is the way back.
constexpr std::array<Mv, 4> kDiamond = {{{0, -1}, {0, 1}, {-1, 0}, {1, 0}}};

constexpr int kNoDirection = -1;

class MotionSearch {
 public:
  MotionSearch(MotionSearchContext& context, const MotionSearchTask& task)
      : context_(context), task_(task), sad_(sad_kernel_for(task.block.width)) {}

  MotionSearchResult run() {
    const Point start = best_start();
    const Point full_sample = search_square(search_hexagon(nearest_full_sample(start)));
    const Point best =
        motion_search_refine_subpel(full_sample.cost <= start.cost ? full_sample : start);
    const int mvp_idx = motion_search_choose_mvp_idx(best.mv);
    return {best.mv, mvp_idx, cost_against(task_.predictors[mvp_idx], best.mv), best.cost};
  }

 private:
  struct Point {
    Mv mv;
    uint32_t cost = kMaxDistortion;

    // Ties stay with the earlier point.
    bool improve(Mv other, uint32_t other_cost) {
      if (other_cost >= cost) return false;
      *this = {other, other_cost};
      return true;
    }
  };

  uint32_t cost_against(Mv predictor, Mv mv) const {
    const auto component = [this](int difference) {
      return (*context_.mv_costs)[std::min(std::abs(difference), MvCostTables::kMaxDistance)];
    };
    return component(mv.x - predictor.x) + component(mv.y - predictor.y);
  }

  uint32_t motion_search_mv_cost(Mv mv) const {
    return std::min(cost_against(task_.predictors[0], mv), cost_against(task_.predictors[1], mv));
  }

  int motion_search_choose_mvp_idx(Mv mv) const {
    return cost_against(task_.predictors[0], mv) > cost_against(task_.predictors[1], mv);
  }

  ConstPlane block_at(Mv mv) const {
    const Rect& block = task_.block;
    return luma_reference_block(task_.reference, ReferencePosition::of(block, mv), block.width,
                                block.height, context_.spare.view());
  }

  uint32_t sad_cost(Mv mv) const {
    return sad_(task_.source, block_at(mv), task_.block.height) + motion_search_mv_cost(mv);
  }

  uint32_t satd_cost(Mv mv) const {
    return satd_wxh(task_.source, block_at(mv), task_.block.width, task_.block.height) +
           motion_search_mv_cost(mv);
  }

  // The limits cross when an imported stream allows next to no motion; the upper one then holds.
  Mv clamp_to_limits(Mv mv) const {
    return {std::min(std::max<int>(mv.x, 4 * context_.min_mv.x), 4 * context_.max_mv.x),
            std::min(std::max<int>(mv.y, 4 * context_.min_mv.y), 4 * context_.max_mv.y)};
  }

  Point best_start() const {
    Point best;
    std::array<Mv, 5> tried;
    auto tried_end = tried.begin();
    const auto evaluate = [&](Mv candidate) {
      const Mv mv = clamp_to_limits(candidate);
      if (std::find(tried.begin(), tried_end, mv) != tried_end) return;
      *tried_end++ = mv;
      best.improve(mv, sad_cost(mv));
    };
    for (const Mv predictor : task_.predictors) evaluate(predictor);
    evaluate({});
    for (const Mv seed : task_.seeds) evaluate(seed);
    return best;
  }

  Point nearest_full_sample(Point point) const {
    const Mv mv = {(point.mv.x + 2) & ~3, (point.mv.y + 2) & ~3};
    return mv == point.mv ? point : Point{mv, sad_cost(mv)};
  }

  // Measures full-sample points around `centre` together. Returns the index of the one that
  // became `best`, if any did.
  template <size_t kCount>
  int try_around(Mv centre, const std::array<Mv, kCount>& offsets, Point& best) const {
    const ConstPlane middle = task_.reference.phase_planes[0].at(
        task_.block.x + (centre.x >> 2), task_.block.y + (centre.y >> 2));
    std::array<const uint8_t*, kCount> blocks;
    for (size_t i = 0; i < kCount; ++i) blocks[i] = &middle(offsets[i].x >> 2, offsets[i].y >> 2);
    constexpr auto kKernel = std::get<kCount - 3>(std::pair{&sad_x3, &sad_x4});
    const auto sads =
        kKernel(task_.source, blocks, middle.stride, task_.block.width, task_.block.height);

    int winner = kNoDirection;
    for (size_t i = 0; i < kCount; ++i) {
      const Mv mv = centre + offsets[i];
      if (sads[i] < best.cost && best.improve(mv, sads[i] + motion_search_mv_cost(mv))) {
        winner = static_cast<int>(i);
      }
    }
    return winner;
  }

  // Tries three neighbouring directions from `first` on; returns the one taken, if any.
  int try_hexagon_arc(Mv centre, int first, Point& best) const {
    const std::array arc = {kHexagon[first % 6], kHexagon[(first + 1) % 6],
                            kHexagon[(first + 2) % 6]};
    const int winner = try_around(centre, arc, best);
    return winner == kNoDirection ? kNoDirection : (first + winner) % 6;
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

  template <class Cost>
  Point search_diamond(Point best, int radius, Cost cost_at) const {
    int way_back = kNoDirection;
    for (int step = 0; step < kSubSampleSteps; ++step) {
      const Mv centre = best.mv;
      int taken = kNoDirection;
      for (int direction = 0; direction < 4; ++direction) {
        if (direction == way_back) continue;
        const Mv mv = centre + Mv{radius * kDiamond[direction].x, radius * kDiamond[direction].y};
        if (best.improve(mv, cost_at(mv))) taken = direction;
      }
      if (taken == kNoDirection) break;
      way_back = taken ^ 1;
    }
    return best;
  }

  Point motion_search_refine_subpel(Point start) const {
    const auto by_sad = [this](Mv mv) { return sad_cost(mv); };
    const auto by_satd = [this](Mv mv) { return satd_cost(mv); };
    const Point half = search_diamond(start, 2, by_sad);
    return context_.sad_only ? search_diamond(half, 1, by_sad)
                             : search_diamond({half.mv, satd_cost(half.mv)}, 1, by_satd);
  }

  MotionSearchContext& context_;
  const MotionSearchTask& task_;
  const SadKernel sad_;
};

}  // namespace

void motion_search_build_mv_cost_tables(MvCostTables& tables) {
  for (int distance = 0; distance <= MvCostTables::kMaxDistance; ++distance) {
    // Rounded from double precision, the logarithm is the same with every math library.
    const auto logarithm = static_cast<float>(std::log(distance + 1.0));
    const float bits = distance == 0 ? 0.718f : 2 * logarithm / 0.6931472f + 0.718f + 1.0f;
    for (size_t i = 0; i < kMotionLambdas.size(); ++i) {
      tables.tables[i][distance] =
          static_cast<uint16_t>(bits * static_cast<float>(kMotionLambdas[i]) + 0.5f);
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
  context.min_mv = {kSearchMargin - std::min(range, origin.x + 76),
                    kSearchMargin - std::min(range, origin.y + 75)};
  context.max_mv = {std::min(range, room_right + 76) - kSearchMargin,
                    std::min(params.vertical_search_range, room_below + 77) - kSearchMargin};
}

MotionSearchResult motion_search_run(MotionSearchContext& context, const MotionSearchTask& task) {
  return MotionSearch(context, task).run();
}

}  // namespace rizid
