// How far the prediction of a luma mode lies from the source: the first, cheap stage of an intra
// mode decision.
#pragma once

#include <array>
#include <cstdint>

#include "analysis/intra_reference.h"
#include "kernels/block_copy.h"
#include "kernels/distortion.h"
#include "kernels/intra_prediction.h"

namespace rizid {

// The order in which modes are measured, which decides ties: DC, then the modes that read the
// unfiltered references, then the others.
template <int kSize>
inline constexpr auto kModeOrder = [] {
  std::array<uint8_t, kIntraModeCount> order{kIntraDc};
  int count = 1;
  for (const bool filtered : {false, true}) {
    for (uint8_t mode = 0; mode < kIntraModeCount; ++mode) {
      if (mode != kIntraDc && uses_filtered_reference(mode, kSize) == filtered) {
        order[count++] = mode;
      }
    }
  }
  return order;
}();

// Neither SAD nor SATD changes when both blocks are transposed. The horizontal angles are therefore
// measured as vertical ones against the transposed source, which saves transposing each prediction.
template <int kSize>
class IntraModeMeasure {
 public:
  IntraModeMeasure(IntraReference& reference, ConstPlane source)
      : reference_(reference), source_(source) {
    transpose_block({transposed_, kSize}, source, kSize);
  }

  uint32_t satd(int mode) {
    if (!is_fractional_angle(mode)) return satd_wxh(source_, predict(mode), kSize, kSize);
    intra_pred_angular_ver(prediction(), main_reference(mode), kSize, intra_pred_angle(mode));
    return satd_wxh(source_for(mode), prediction(), kSize, kSize);
  }

  // Exact below `limit`; otherwise some value that is not below it.
  uint32_t sad(int mode, uint32_t limit) {
    if (!is_fractional_angle(mode)) return sad_wxh(source_, predict(mode), kSize, kSize);
    return intra_angular_sad(source_for(mode), main_reference(mode), kSize, intra_pred_angle(mode),
                             limit);
  }

 private:
  Plane prediction() { return {prediction_, kSize}; }
  ConstPlane predict(int mode) {
    intra_analysis_predict_luma(prediction(), reference_, kSize, mode);
    return prediction();
  }
  const uint8_t* main_reference(int mode) {
    return intra_analysis_main_reference(luma_sides(reference_, kSize, mode), kSize, mode);
  }
  ConstPlane source_for(int mode) const {
    return mode < kIntraDiagonal ? ConstPlane{transposed_, kSize} : source_;
  }

  IntraReference& reference_;
  ConstPlane source_;
  alignas(16) uint8_t transposed_[kSize * kSize];
  alignas(16) uint8_t prediction_[kSize * kSize];
};

}  // namespace rizid
