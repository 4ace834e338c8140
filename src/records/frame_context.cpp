/*
 * Allocates the buffers of one frame thread once and hands out views into them, so coding a
 * picture needs no allocation here. The CTU records point into shared level and decision arrays
 * and stay valid as long as those do. For each picture, place_pictures() then chooses between
 * these buffers and the picture's own padded planes.
 */
#include "records/frame_context.h"

namespace rizid {

FrameContext::FrameContext(const EncoderParams& encoder_params)
    : params(encoder_params), ctus(encoder_params.ctu_count()) {
  const int width = params.config.aligned_width();
  const int height = params.config.aligned_height();
  // The loop filters load whole vectors, which may reach a little past either end of a picture.
  constexpr size_t kOverreach = 64;
  // A 64x64 picture takes 6144 + 128 bytes; its planes start 64 bytes in.
  const size_t picture_bytes = size_t(width) * size_t(height) * 3 / 2 + 2 * kOverreach;
  samples_ = get_mem2D<uint8_t>(2, picture_bytes);
  const auto planes = [&](int i) { return Yuv::packed(samples_[i] + kOverreach, width, height); };
  reconstruction = own_reconstruction_ = planes(0);
  final_picture = own_final_picture_ = planes(1);
  if (params.config.sao) deblocked = reconstruction;

  const int size = params.ctu_size();
  const int units = size / 8;
  levels_ = get_mem3D<int16_t>(params.ctu_rows(), params.ctu_cols(), size * size * 3 / 2);
  // A 64-sample CTU has 8 units a side, hence 64 decisions.
  decisions_ = get_mem2D<CuDecision>(ctus.size(), units * units);
  for (int row = 0; row < params.ctu_rows(); ++row) {
    for (int col = 0; col < params.ctu_cols(); ++col) {
      CtuRecord& record = ctu(col, row);
      record.origin = {col * size, row * size};
      record.levels = Levels::packed(levels_.row(row, col), size, size);
      record.decisions = {decisions_[row * params.ctu_cols() + col], units};
    }
  }
}

void FrameContext::place_pictures() {
  const bool referenced = frame->is_referenced();
  final_picture = referenced ? picture->padded() : own_final_picture_;
  reconstruction = referenced && !params.config.sao ? final_picture : own_reconstruction_;
  // Views are copied, not tracked, so this must follow the choice of reconstruction.
  if (params.config.sao) deblocked = reconstruction;
}

}  // namespace rizid
