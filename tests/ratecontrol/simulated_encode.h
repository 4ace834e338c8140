/*
 * Provides small encoder settings, a noise picture and a driver that feeds the rate controller
 * without any coding. A picture goes through start, then code_row for its rows, then the
 * end-of-frame call; code_picture does the last two steps. They all act on context.picture, which
 * start sets, so a test that has several pictures open must point it at the right one.
 */
#pragma once

#include <algorithm>
#include <array>
#include <memory>
#include <random>

#include "ratecontrol/half_resolution.h"
#include "ratecontrol/rate_control.h"

namespace rizid {

inline std::unique_ptr<EncoderParams> make_params(int width, int height, int log2_ctu,
                                                  uint32_t bitrate) {
  auto params = std::make_unique<EncoderParams>();
  params->config.width = params->sps.pic_width_in_luma_samples = width;
  params->config.height = params->sps.pic_height_in_luma_samples = height;
  params->config.sizes.log2_ctu = log2_ctu;
  params->config.frame_rate = 25;
  params->config.bitrate = bitrate;
  params->config.all_subpel_planes = false;
  return params;
}

inline std::unique_ptr<StorablePicture> make_noise_picture(const EncoderParams& params) {
  auto picture = alloc_storable_picture(params);
  // The generator has its default seed on each call, so pictures of one size are equal.
  std::minstd_rand random;
  std::generate_n(picture->source_frame.get(), picture->width * picture->height,
                  [&] { return static_cast<uint8_t>(random() >> 8); });
  // Comes after the fill, as it is computed from the source samples.
  build_half_resolution_luma(*picture);
  return picture;
}

// Drives a rate controller as the frame threads and the slice encoder do, with made-up sizes in
// place of coding. Every picture shows the same noise.
struct SimulatedEncode {
  // control and context are built from the member params, which therefore has to be declared
  // before them.
  explicit SimulatedEncode(std::unique_ptr<EncoderParams> encoder_params)
      : params(std::move(encoder_params)), control(*params), context(*params) {
    for (auto& picture : pool) picture = make_noise_picture(*params);
  }

  // Takes the buffers that were used longest ago.
  StorablePicture& start(SliceType type, int poc = 0, const StorablePicture* before = nullptr,
                         const StorablePicture* after = nullptr) {
    // A picture returned by start keeps its buffers for seven further calls; the eighth takes them
    // again.
    std::rotate(pool.begin(), pool.begin() + 1, pool.end());
    StorablePicture& picture = *pool.back();
    reset_storable_picture(picture);
    picture.slice_type = type;
    picture.poc = poc;
    context.picture = &picture;
    context.references = {before, after};
    rate_control_start_frame(control, context);
    return picture;
  }

  void code_row(int row, int qp, int bits_per_ctu) {
    context.picture->rows[row].qp = qp;
    for (int col = 0; col < params->ctu_cols(); ++col) {
      rate_control_update_row(control, context, col, row, bits_per_ctu);
    }
  }

  // Codes and ends a picture that would take `bits_at_qscale_1`, and returns its size.
  int64_t code_picture(double bits_at_qscale_1) {
    int64_t bits = 0;
    int qp = context.picture->frame_qp;
    for (int row = 0; row < params->ctu_rows(); ++row) {
      // The QP carries over from the row above, and the controller limits the step from there; the
      // first row starts from the frame QP.
      qp = rate_control_clamp_ctu_qp(control, qp, *context.picture);
      // A CTU costs at least one bit. 100,000 bits over 32 CTUs at qscale 1 make 3126 each, so the
      // picture returns 100,032.
      const int ctu_bits = 1 + static_cast<int>(bits_at_qscale_1 / params->ctu_count() /
                                                rate_control_qp_to_qscale(qp));
      code_row(row, qp, ctu_bits);
      bits += ctu_bits * params->ctu_cols();
    }
    rate_control_end_frame(control, context, bits);
    return bits;
  }

  std::unique_ptr<EncoderParams> params;
  RateControl control;
  FrameContext context;
  std::array<std::unique_ptr<StorablePicture>, 8> pool;
};

}  // namespace rizid
