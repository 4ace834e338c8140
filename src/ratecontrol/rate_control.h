// One-pass average-bit-rate control with a one-second buffer model (VBV). It picks each picture's
// QP before the picture is coded, moves the QP between CTU rows, and learns from the bits spent.
#pragma once

#include <cstdint>
#include <mutex>

#include "ratecontrol/bits_model.h"
#include "ratecontrol/frame_cost.h"
#include "records/encoder_params.h"
#include "records/frame_context.h"
#include "records/slice_type.h"
#include "records/storable_picture.h"

namespace rizid {

// The model that all pictures of one encode share. What belongs to a single picture lives in its
// StorablePicture, so pictures in flight do not disturb each other.
//
// Every number in rate control is a chosen value that the streams on record depend on, unless a
// comment derives it: the QP offsets below (6 log2 of their factors), the qscale of a QP (the
// quantiser's step doubles every 6 QPs), the smallest decay (what keeps the sums' signs) and the
// limits of a QP delta (the standard's).
struct RateControl {
  // For P and I pictures and for rows. A B picture's own QP may lie anywhere in 0 to 51.
  static constexpr int kQpMin = 10;
  static constexpr int kQpMax = kMaxQp;
  static constexpr int kQpStep = 4;  // from picture to picture and from row to row

  // An I picture's qscale is this much finer, and a B picture's coarser, than a P picture's.
  static constexpr float kIQscaleFactor = 1.4f;
  static constexpr float kBQscaleFactor = 1.3f;
  static constexpr float kIQpOffset = 2.9125608f;  // 6 log2(1.4)
  static constexpr float kBQpOffset = 2.2710694f;  // 6 log2(1.3)

  explicit RateControl(const EncoderParams& encoder_params);

  // Fixed for the encode.
  const EncoderParams& params;
  const bool enabled;
  const bool row_control;
  const double fps;
  const double bitrate;
  const double vbv_size;    // bits
  const double vbv_refill;  // bits per picture
  const double decay;       // of `complexity_sum` and `wanted_bits`
  const int b_group_size;
  const FrameCostEstimator cost_estimator;

  std::mutex lock;  // guards all that follows

  // Pictures that have ended.
  int64_t frames_coded = 0;
  PerSliceType<int64_t> frames_by_type;
  int64_t total_bits = 0;
  int64_t b_group_bits = 0;
  double vbv_fill;

  // Their ratio is the rate factor that would have met the target so far.
  double wanted_bits;
  double complexity_sum;

  // Fading average of the costs of P and I pictures.
  double blur_sum = 0;
  double blur_count = 0;
  double cost_ratio = 1;             // of the last cost to the average before it
  double last_complexity_power = 0;  // 0 until a picture has had a cost

  // Fading average of the QPs of all pictures.
  double qp_avg_sum = 0.24;  // QP 24, as if from a hundredth of a picture
  double qp_avg_count = 0.01;

  SliceType last_non_b_type = SliceType::kI;
  double last_qscale = rate_control_qp_to_qscale(26);
  PerSliceType<double> last_qscale_by_type;

  PerSliceType<BitsPredictor> frame_predictors;
  PerSliceType<BitsPredictor> row_predictors;
  BitsPredictor b_from_p_predictor;  // a B picture's bits from the next anchor's cost
};

// Chooses `frame_qp` of the context's picture. The slice type and POC of the picture and its
// references must be set, and pictures must start in coding order. Only when `enabled`.
void rate_control_start_frame(RateControl& control, FrameContext& context);

// The QP of a row that starts now, given that of the CTU before it.
int rate_control_clamp_ctu_qp(const RateControl& control, int previous_qp,
                              const StorablePicture& picture);

// Takes the bits of a CTU that has been entropy-coded; the row's `qp` must be stored by then. Rows
// may be fed by different threads and end in any order. Does nothing without row control.
void rate_control_update_row(RateControl& control, FrameContext& context, int col, int row,
                             int bits);

// Learns from the finished picture, whose references must still be held. Only when `enabled`.
void rate_control_end_frame(RateControl& control, FrameContext& context, int64_t bits);

}  // namespace rizid
