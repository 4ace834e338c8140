// Steers the QP from CTU row to CTU row, so that a picture ends near its planned size.
#include <algorithm>
#include <cstdlib>

#include "ratecontrol/rate_control.h"

namespace rizid {
namespace {

// The QP of a row, or the one it would get now if it has not been analysed yet.
int expected_row_qp(const StorablePicture& picture, int row) {
  const int qp = picture.rows[row].qp;
  return qp == RowRate::kNotCoded ? picture.row_qp.load() : qp;
}

double rate_control_predict_row_bits(const RateControl& control, int row, int qp,
                                     const StorablePicture& picture) {
  return rate_control_predict_bits(control.row_predictors[picture.slice_type],
                                   rate_control_qp_to_qscale(qp), picture.rows[row].cost);
}

// Rows 0 to `last_row`; those still being coded are extrapolated to the full width.
double rate_control_coded_rows_bits(const RateControl& control, int last_row,
                                    const StorablePicture& picture) {
  const double cols = control.params.ctu_cols();
  double bits = 0;
  for (int row = 0; row <= last_row; ++row) {
    bits += picture.rows[row].bits * cols / (picture.rows[row].last_col + 1);
  }
  return bits;
}

// The picture's size if all rows below `last_row` are coded at `qp`.
double rate_control_predict_frame_bits(const RateControl& control, int last_row, int qp,
                                       const StorablePicture& picture) {
  double remaining_cost = 0;
  for (int row = last_row + 1; row < control.params.ctu_rows(); ++row) {
    remaining_cost += picture.rows[row].cost;
  }
  return rate_control_coded_rows_bits(control, last_row, picture) +
         rate_control_predict_bits(control.row_predictors[picture.slice_type],
                                   rate_control_qp_to_qscale(qp), remaining_cost);
}

// A B picture has no plan of its own: it gets coarser where its references did.
int next_b_row_qp(const FrameContext& context, int row) {
  const int reference_qp = std::max(expected_row_qp(*context.references[0], row + 1),
                                    expected_row_qp(*context.references[1], row + 1));
  return std::clamp(static_cast<int>(reference_qp + RateControl::kBQpOffset),
                    context.picture->frame_qp, RateControl::kQpMax);
}

int next_anchor_row_qp(const RateControl& control, const StorablePicture& picture, int row,
                       double expected_row_bits) {
  const int last_qp = picture.rows[row].qp;
  const int highest = std::min(last_qp + RateControl::kQpStep, RateControl::kQpMax);
  const int lowest = std::max({last_qp - RateControl::kQpStep, RateControl::kQpMin,
                               picture.frame_qp, expected_row_qp(picture, 0)});
  const double planned = picture.planned_bits;
  const double fill = picture.vbv_fill_at_start;
  const auto tolerance = static_cast<float>(1 + (fill - planned) / control.vbv_size);

  int qp = picture.row_qp;
  const auto bits = [&] { return rate_control_predict_frame_bits(control, row, qp, picture); };
  const auto over_plan = [&] {
    return bits() > planned * tolerance || fill - bits() < (fill - planned) / 2;
  };
  const auto empties_buffer = [&] { return fill - bits() < 0.005 * control.vbv_size; };
  const auto under_plan = [&] { return bits() < 0.8 * planned && qp <= last_qp; };
  const auto overfills_buffer = [&] {
    return bits() < 1.1 * (fill - control.vbv_size + control.vbv_refill);
  };

  if (picture.rows[row].bits > 500 * std::max(expected_row_bits, 1.0)) {
    qp = std::min(qp + 10, highest);
  }
  while (qp < highest && over_plan()) ++qp;
  while (qp < RateControl::kQpMax && empties_buffer()) ++qp;
  while (qp > lowest && (under_plan() || overfills_buffer())) --qp;
  return qp;
}

// There must be a plan, predictors that have seen a whole picture, and enough bits to judge by.
bool can_steer(const RateControl& control, const StorablePicture& picture, int row) {
  return picture.frame_cost > 0 && control.frames_by_type[picture.slice_type] > 0 &&
         rate_control_coded_rows_bits(control, row, picture) >= 0.05 * picture.planned_bits;
}

void end_row(RateControl& control, const FrameContext& context, int row) {
  StorablePicture& picture = *context.picture;
  const RowRate& ended = picture.rows[row];
  const bool rows_follow = row + 1 < control.params.ctu_rows();

  const std::lock_guard guard(control.lock);
  picture.ctu_qp_sum += control.params.ctu_cols() * ended.qp;
  if (picture.slice_type == SliceType::kB) {
    if (rows_follow) picture.row_qp = next_b_row_qp(context, row);
    return;
  }
  const double expected_bits = rate_control_predict_row_bits(control, row, picture.row_qp, picture);
  rate_control_update_predictor(control.row_predictors[picture.slice_type],
                                rate_control_qp_to_qscale(ended.qp), ended.cost, ended.bits);
  if (rows_follow && can_steer(control, picture, row)) {
    picture.row_qp = next_anchor_row_qp(control, picture, row, expected_bits);
  }
}

}  // namespace

int rate_control_clamp_ctu_qp(const RateControl& control, int previous_qp,
                              const StorablePicture& picture) {
  if (!control.row_control) return picture.frame_qp;
  // CuQpDeltaVal lies in -26 to 25 (7.4.9.14), and a change of 1 is not worth its bits.
  const int qp = std::clamp(picture.row_qp.load(), std::max(previous_qp - 26, RateControl::kQpMin),
                            std::min(previous_qp + 25, RateControl::kQpMax));
  return std::abs(qp - previous_qp) == 1 ? previous_qp : qp;
}

void rate_control_update_row(RateControl& control, FrameContext& context, int col, int row,
                             int bits) {
  if (!control.row_control) return;
  // Other rows only take an estimate from these two, so they need no ordering.
  RowRate& rate = context.picture->rows[row];
  rate.bits.store(col == 0 ? bits : rate.bits + bits, std::memory_order_relaxed);
  rate.last_col.store(col, std::memory_order_relaxed);
  if (col == control.params.ctu_cols() - 1) end_row(control, context, row);
}

}  // namespace rizid
