/*
 * Chooses a qscale in two stages: the first aims at the average bit rate, and the second adjusts
 * that for what the buffer holds. The faded cost sums and the last qscales in the control carry
 * over from picture to picture, so each call shifts the starting point of the next. Bit forecasts
 * come from predictors that are updated when pictures end.
 */
#include "ratecontrol/anchor_qscale.h"

#include <algorithm>
#include <cmath>

namespace rizid {
namespace {

bool is_i_after_p(const RateControl& control, SliceType type) {
  return type == SliceType::kI && control.last_non_b_type != SliceType::kI;
}

void blur_cost(RateControl& control, double cost) {
  constexpr double kNominalFps = 25;
  // Taken before the sums change, so that the picture is compared with its predecessors only. At
  // 25 fps, a sum of 300 and a count of 1.5 make a mean of 200, and a cost of 400 gives 2. The
  // sums then become 550 and 1.75.
  control.cost_ratio = control.blur_sum == 0 ? 1 : cost * control.blur_count / control.blur_sum;
  control.blur_sum = 0.5 * control.blur_sum + cost * control.fps / kNominalFps;
  control.blur_count = 0.5 * control.blur_count + 1;
}

double rate_control_qscale_from_complexity(RateControl& control, float complexity,
                                           double rate_factor) {
  // The exponent is about 0.4, so 32 times the complexity gives only 4 times the qscale.
  const double power = std::pow(double{complexity}, double{1 - kComplexityCompression});
  // At an extreme frame rate the complexity is 0 or infinite.
  if (std::isnormal(power)) {
    control.last_complexity_power = power;
    control.last_qscale = power / rate_factor;
  }
  return control.last_qscale;
}

// Above 1 when the stream has spent more than its share so far.
double bitrate_overflow(const RateControl& control) {
  constexpr double kRateTolerance = 1;
  // With 4 frame threads, 10 coded pictures count as 7. Until the count is positive, the result
  // stays neutral.
  const int64_t settled_frames = control.frames_coded - control.params.config.frame_threads + 1;
  if (settled_frames <= 0) return 1;
  const double seconds = settled_frames / control.fps;
  const double excess = control.total_bits - control.bitrate * seconds;
  // The slack grows with the square root of the time. At 1,000,000 bits per second, 5,000,000 bits
  // after 4 seconds are 1,000,000 too many against a slack of 4,000,000, which gives 1.25.
  const double slack = 2 * kRateTolerance * control.bitrate * std::max(1.0, std::sqrt(seconds));
  return std::clamp(1 + excess / slack, 0.5, 2.0);
}

// One step from the last picture of the same type, or two when the stream is far off its target.
double limit_qscale_step(const RateControl& control, double qscale, SliceType type,
                         double overflow) {
  // Six QPs double the qscale, so this factor is a move of kQpStep QPs. Only one end of the range
  // is widened at a time.
  const double step_factor = std::exp2(RateControl::kQpStep / 6.0);
  double lowest = control.last_qscale_by_type[type] / step_factor;
  double highest = control.last_qscale_by_type[type] * step_factor;
  if (overflow > 1.1 && control.frames_coded > 3) {
    highest *= step_factor;
  } else if (overflow < 0.9) {
    lowest /= step_factor;
  }
  return std::clamp(qscale, lowest, highest);
}

struct Plan {
  double qscale;
  double bits;
};

// No picture may take more than a share of what the buffer holds, and none needs to stay far below
// what flows in meanwhile.
Plan fit_picture_to_buffer(const RateControl& control, const StorablePicture& picture,
                           double qscale) {
  double bits = rate_control_predict_bits(control.frame_predictors[picture.slice_type], qscale,
                                          picture.frame_cost);
  const bool routine = picture.slice_type == SliceType::kP && control.cost_ratio < 1.5;
  // From a fill of 900,000 a routine P picture may take 200,000 bits, any other 450,000. A routine
  // forecast of 400,000 is halved by doubling the qscale. The floor of 0.2 keeps the rise to five
  // times.
  const double limit = picture.vbv_fill_at_start / (routine ? 4.5 : 2);
  if (bits > limit) {
    const double shrink = std::max(limit / bits, 0.2);
    qscale /= shrink;
    bits *= shrink;
  }
  // With a refill of 100,000, a forecast of 25,000 halves the qscale.
  if (bits < control.vbv_refill / 2) qscale *= 2 * bits / control.vbv_refill;
  return {qscale, bits};
}

// Spends what a full buffer would lose during a P picture and the B pictures before it.
double spend_group_surplus(const RateControl& control, const StorablePicture& picture, Plan plan) {
  const double b_bits = rate_control_predict_bits(
      control.b_from_p_predictor, RateControl::kBQscaleFactor * plan.qscale, picture.frame_cost);
  // B pictures forecast to take more than the refill are left out of the group.
  const int b_count = control.vbv_refill >= b_bits ? control.b_group_size : 0;
  const double spent = b_count * b_bits + plan.bits;
  // What would not fit: a fill of 950,000 of 1,000,000, two B pictures and a refill of 40,000
  // leave 70,000 to spend. If the group is to take 35,000, the qscale can halve.
  const double space =
      picture.vbv_fill_at_start - control.vbv_size + (b_count + 1) * control.vbv_refill;
  if (space <= spent) return plan.qscale;
  return plan.qscale * std::max(spent / space, plan.bits / (control.vbv_size / 2));
}

// The buffer can only make the quantiser coarser than `wanted`.
double rate_control_limit_qscale_by_vbv(const RateControl& control, double wanted,
                                        const StorablePicture& picture) {
  double qscale = wanted;
  if (!is_i_after_p(control, picture.slice_type)) {
    // A buffer at least half full changes nothing; at a quarter or less the qscale doubles.
    qscale /= std::clamp(2 * picture.vbv_fill_at_start / control.vbv_size, 0.5, 1.0);
  }
  Plan plan = fit_picture_to_buffer(control, picture, qscale);
  // Undoes any lowering below `wanted`, and so does the maximum after the surplus step.
  plan.qscale = std::max(wanted, plan.qscale);
  if (picture.slice_type == SliceType::kP) {
    plan.qscale = std::max(wanted, spend_group_surplus(control, picture, plan));
  }
  // Comes last, so the QP range wins even over `wanted`.
  return std::clamp(plan.qscale, rate_control_qp_to_qscale(RateControl::kQpMin),
                    rate_control_qp_to_qscale(RateControl::kQpMax));
}

// The qscale that would hold the average bit rate.
double average_rate_qscale(RateControl& control, SliceType type) {
  const double overflow = bitrate_overflow(control);
  const auto complexity = static_cast<float>(control.blur_sum / control.blur_count);
  const double rate_factor = control.wanted_bits / control.complexity_sum;
  const double qscale =
      rate_control_qscale_from_complexity(control, complexity, rate_factor) * overflow;
  if (is_i_after_p(control, type)) {
    return rate_control_qp_to_qscale(control.qp_avg_sum / control.qp_avg_count) /
           RateControl::kIQscaleFactor;
  }
  // Until a picture has ended, there is no coded result to step from.
  return control.frames_coded > 0 ? limit_qscale_step(control, qscale, type, overflow) : qscale;
}

}  // namespace

double rate_control_estimate_qscale(RateControl& control, StorablePicture& picture) {
  const SliceType type = picture.slice_type;
  // Must come first, since the average below includes this picture's cost.
  blur_cost(control, picture.frame_cost);
  if (picture.frame_cost > 0) {
    const double wanted = average_rate_qscale(control, type);
    control.last_qscale = rate_control_limit_qscale_by_vbv(control, wanted, picture);
    // Lets the first P picture step from this qscale rather than from the constructor's starting
    // value.
    if (control.frames_coded == 0) control.last_qscale_by_type[SliceType::kP] = control.last_qscale;
  }
  control.last_qscale_by_type[type] = control.last_qscale;
  picture.planned_bits = rate_control_predict_bits(control.frame_predictors[type],
                                                   control.last_qscale, picture.frame_cost);
  return control.last_qscale;
}

}  // namespace rizid
