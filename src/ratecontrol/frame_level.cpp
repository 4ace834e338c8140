// The start of the model, and what it does when a picture starts and when it ends.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ratecontrol/anchor_qscale.h"
#include "ratecontrol/rate_control.h"

namespace rizid {
namespace {

// Below 1 only when the buffer holds less than one and a half pictures of the target size. At one
// picture in two seconds the formula reaches 0, and beyond that it would flip the sums' signs.
double model_decay(double fps, double bitrate, double max_bitrate) {
  constexpr double kSmallestDecay = 0.01;
  if (bitrate == 0) return 1;
  return std::max(1 - 0.5 / fps * std::max(0.0, 1.5 - fps * max_bitrate / bitrate), kSmallestDecay);
}

double initial_complexity_sum(const EncoderConfig& config) {
  const int block_size = 1 << config.sizes.log2_min_cu;
  const double blocks_across = divide_rounding_up(config.aligned_width() / 2, block_size);
  const double blocks_down = divide_rounding_up(config.aligned_height() / 2, block_size);
  return 0.01 * std::pow(700000.0, kComplexityCompression) * std::sqrt(blocks_across * blocks_down);
}

// The references' QPs, each weighted by its own distance. An I picture's lowered QP counts only
// when there is no other.
float mean_reference_qp(const StorablePicture& picture, const StorablePicture& before,
                        const StorablePicture& after) {
  const float qp0 = before.qp_mean;
  const float qp1 = after.qp_mean;
  const bool intra0 = before.slice_type == SliceType::kI;
  const bool intra1 = after.slice_type == SliceType::kI;
  if (intra0 && intra1) return (qp0 + qp1) / 2 + RateControl::kIQpOffset;
  if (intra0) return qp1;
  if (intra1) return qp0;
  const int distance0 = std::abs(picture.poc - before.poc);
  const int distance1 = std::abs(picture.poc - after.poc);
  return (qp0 * distance0 + qp1 * distance1) / (distance0 + distance1);
}

double plan_b_picture(const RateControl& control, const FrameContext& context) {
  StorablePicture& picture = *context.picture;
  const StorablePicture& after = *context.references[1];
  const float qp =
      mean_reference_qp(picture, *context.references[0], after) + RateControl::kBQpOffset;
  picture.planned_bits = rate_control_predict_bits(control.b_from_p_predictor,
                                                   rate_control_qp_to_qscale(qp), after.frame_cost);
  picture.vbv_reserved = 0;
  return qp;
}

// What the picture is expected to drain is taken out of the buffer at once, so that the pictures
// that start before it ends do not count on those bits.
double plan_anchor_picture(RateControl& control, StorablePicture& picture) {
  picture.vbv_fill_at_start = control.vbv_fill;
  const double qscale = rate_control_estimate_qscale(control, picture);
  picture.vbv_reserved =
      std::clamp(picture.planned_bits - control.vbv_refill, 0.0, control.vbv_fill);
  control.vbv_fill -= picture.vbv_reserved;
  control.last_non_b_type = picture.slice_type;
  return rate_control_qscale_to_qp(qscale);
}

void rate_control_update_qp_average(RateControl& control, int qp, SliceType type) {
  constexpr double kFade = 0.95;
  control.qp_avg_count = kFade * control.qp_avg_count + 1;
  control.qp_avg_sum = kFade * control.qp_avg_sum + qp;
  if (type == SliceType::kI) control.qp_avg_sum += RateControl::kIQpOffset;
}

void learn_rate_factor(RateControl& control, SliceType type, double qscale, int64_t bits) {
  // Pictures without a cost say nothing about how bits follow from complexity.
  if (control.last_complexity_power == 0) return;
  const double type_factor = type == SliceType::kB ? RateControl::kBQscaleFactor : 1;
  control.complexity_sum += bits * qscale / (type_factor * control.last_complexity_power);
  control.complexity_sum *= control.decay;
  control.wanted_bits = (control.wanted_bits + control.bitrate / control.fps) * control.decay;
}

// Once per group, from the mean size of its B pictures.
void learn_b_predictor(RateControl& control, double qscale, int anchor_cost, int64_t bits) {
  constexpr double kLargestCoeff = 10;
  const int group_size = std::max(control.b_group_size, 1);
  control.b_group_bits += bits;
  if (control.frames_by_type[SliceType::kB] % group_size != 0) return;
  BitsPredictor& predictor = control.b_from_p_predictor;
  const int64_t mean_bits = control.b_group_bits / group_size;
  rate_control_update_predictor(predictor, qscale, anchor_cost, mean_bits);
  predictor.coeff = std::min(predictor.coeff, kLargestCoeff);
  control.b_group_bits = 0;
}

}  // namespace

RateControl::RateControl(const EncoderParams& encoder_params)
    : params(encoder_params),
      enabled(params.config.bitrate > 0),
      row_control(enabled && params.pps.cu_qp_delta_enabled_flag &&
                  params.pps.diff_cu_qp_delta_depth == 0),
      fps(params.config.frame_rate),
      bitrate(params.config.bitrate),
      vbv_size(params.config.max_bitrate > 0 ? params.config.max_bitrate : bitrate),
      vbv_refill(vbv_size / fps),
      decay(model_decay(fps, bitrate, vbv_size)),
      b_group_size(params.config.longest_b_run),
      cost_estimator(params),
      vbv_fill(0.8f * vbv_size),
      wanted_bits(bitrate / fps),
      complexity_sum(initial_complexity_sum(params.config)) {
  last_qscale_by_type.values.fill(rate_control_qp_to_qscale(24));
  frame_predictors.values.fill({.coeff = 2});
  row_predictors.values.fill({.coeff = 0.25});
  b_from_p_predictor = {.coeff = 2};
}

void rate_control_start_frame(RateControl& control, FrameContext& context) {
  StorablePicture& picture = *context.picture;
  const bool is_b = picture.slice_type == SliceType::kB;
  picture.frame_cost = is_b ? 0 : frame_cost_estimate_frame(control.cost_estimator, picture);

  const std::lock_guard guard(control.lock);
  const double exact_qp =
      is_b ? plan_b_picture(control, context) : plan_anchor_picture(control, picture);
  const int qp = std::clamp(static_cast<int>(exact_qp + 0.5), 0, kMaxQp);
  picture.frame_qp = qp;
  picture.row_qp = qp;
  picture.qp_mean = static_cast<float>(qp);
  picture.ctu_qp_sum = 0;
  rate_control_update_qp_average(control, qp, picture.slice_type);
}

void rate_control_end_frame(RateControl& control, FrameContext& context, int64_t bits) {
  constexpr int kHeaderBits = 40;
  StorablePicture& picture = *context.picture;
  const SliceType type = picture.slice_type;
  const int ctu_count = control.params.ctu_count();

  const std::lock_guard guard(control.lock);
  if (control.row_control) picture.qp_mean = picture.ctu_qp_sum / ctu_count;
  const double qscale = rate_control_qp_to_qscale(picture.qp_mean);
  ++control.frames_coded;
  ++control.frames_by_type[type];
  control.total_bits += bits + kHeaderBits;

  learn_rate_factor(control, type, qscale, bits);
  if (type == SliceType::kB) {
    learn_b_predictor(control, qscale, context.references[1]->frame_cost, bits);
  }
  if (picture.frame_cost >= ctu_count) {
    rate_control_update_predictor(control.frame_predictors[type], qscale, picture.frame_cost, bits);
  }
  control.vbv_fill = std::clamp(control.vbv_fill + picture.vbv_reserved - bits + control.vbv_refill,
                                0.0, control.vbv_size);
}

}  // namespace rizid
