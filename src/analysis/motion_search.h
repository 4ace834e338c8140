// Finds the motion of one block in one reference picture: the best of a few start vectors, a
// hexagon and a square search over full samples, then diamonds over half and quarter samples.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "analysis/reference_block.h"
#include "analysis/satd_memo.h"
#include "records/encoder_params.h"
#include "records/mv_cost_tables.h"

namespace rizid {

using MvPredictors = std::array<Mv, 2>;

struct MotionSearchContext {
  const MvCostTables::Table* mv_costs = nullptr;
  bool sad_only = false;  // SAD in place of SATD at quarter samples
  int hexagon_budget = 0;
  Mv min_mv;  // in full samples; the search ends less than five samples beyond
  Mv max_mv;
  MvBound bound;  // which the vector found keeps even where the limits leave it no room
  BlockBuffer<uint8_t> spare;
};

struct MotionSearchTask {
  const StorablePicture& reference;
  ConstPlane source;
  Rect block;  // in the picture
  MvPredictors predictors;
  std::span<const Mv> seeds;  // tried after the predictors and the zero vector
  SatdMemo* satds = nullptr;  // if set, SATDs are kept in it under the motion of `list`
  int list = 0;
};

struct MotionSearchResult {
  Mv mv;
  int mvp_idx = 0;
  uint32_t mv_cost = 0;
  uint32_t cost = 0;  // distortion + mv_cost
};

void motion_search_build_mv_cost_tables(MvCostTables& tables);

// Weighs vectors with the motion lambda of `qp`.
void motion_search_set_lambda(MotionSearchContext& context, const MvCostTables& tables, int qp);

// The limits that keep every block of the CTU at `origin` inside the padded planes and the ranges.
void motion_search_set_mv_limits(MotionSearchContext& context, const EncoderParams& params,
                                 Position origin);

MotionSearchResult motion_search_run(MotionSearchContext& context, const MotionSearchTask& task);

}  // namespace rizid
