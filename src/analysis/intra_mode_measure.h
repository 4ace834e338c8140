// How far the predictions of the luma modes lie from the source: the first, cheap stage of an intra
// mode decision. Each result goes to ranking.add(mode, distortion), in no particular order.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <limits>

#include "analysis/intra_reference.h"
#include "kernels/distortion.h"
#include "kernels/intra_angular_sad.h"
#include "kernels/intra_angular_satd.h"
#include "kernels/intra_predictors.h"
#include "kernels/specialize.h"
#include "kernels/transpose.h"

namespace rizid {

// Calls use(mode, prediction) for DC, planar and the two axes.
template <int kSize, class Use>
inline void predict_untilted_modes(IntraReference& reference, Use use) {
  alignas(16) uint8_t samples[kSize * kSize];
  const Plane prediction = {samples, kSize};
  const uint8_t* const top = reference.unfiltered.top();
  const uint8_t* const left = reference.unfiltered.left();
  ReferenceSides& planar = luma_sides(reference, kSize, kIntraPlanar);

  intra::predict_dc<kSize>(prediction, top, left, true);
  use(kIntraDc, prediction);
  intra::predict_planar<kSize>(prediction, planar.top(), planar.left());
  use(kIntraPlanar, prediction);
  intra::predict_horizontal<kSize>(prediction, top, left, true);
  use(kIntraHorizontal, prediction);
  intra::predict_vertical<kSize>(prediction, top, left, true);
  use(kIntraVertical, prediction);
}

template <int kSize, class Ranking>
inline void measure_untilted_satds(IntraReference& reference, ConstPlane source, Ranking& ranking) {
  constexpr std::array kBySize = {satd_4x4, satd_8x8, satd_16x16, satd_32x32};
  constexpr auto kSatd = kBySize[std::countr_zero(unsigned{kSize}) - 2];
  predict_untilted_modes<kSize>(reference, [&](int mode, ConstPlane prediction) {
    ranking.add(mode, kSatd(source, prediction));
  });
}

// Of all the other modes. An SATD above ranking.limit() may come as any value above it.
template <int kSize, class Ranking>
inline void measure_tilted_satds(IntraReference& reference, ConstPlane source, Ranking& ranking) {
  AngularSatd<kSize> angular(source);
  const ReferenceSides* current = nullptr;
  for (int tilt = 1; tilt <= kDiagonalTilt; ++tilt) {
    const auto modes = modes_of_tilt(tilt);
    ReferenceSides& sides = luma_sides(reference, kSize, modes[0]);
    if (&sides != current) angular.set_reference(sides.top(), sides.left());
    current = &sides;
    const auto satds = angular.measure(tilt, ranking.limit());
    for (int i = 0; i < 3; ++i) ranking.add(modes[i], satds[i]);
    if (modes[3] != modes[2]) ranking.add(modes[3], satds[3]);  // the diagonals are only three
  }
}

// SAD does not change when both blocks are transposed. The horizontal angles are therefore measured
// as vertical ones against the transposed source, which saves transposing each prediction. On
// 32x32 blocks, a SAD above ranking.limit(mode) may come as any value above it.
template <int kSize, class Ranking>
class SadMeasure {
 public:
  SadMeasure(IntraReference& reference, ConstPlane source, Ranking& ranking)
      : reference_(reference), ranking_(ranking) {
    intra::predict<kSize>({source_, kSize}, [source](auto tile) { return tile.load(source); });
    transpose<kSize>({transposed_, kSize}, source);
  }

  // All but the fractional angles.
  void coarse_modes() {
    const auto measure = [this](int mode, ConstPlane prediction) {
      const auto rows = [=](int y) { return prediction.row(y); };
      ranking_.add(mode, sad_of_rows<kSize>(source_, rows, limit(mode)));
    };
    predict_untilted_modes<kSize>(reference_, measure);

    // Each row of a diagonal prediction is a run of the reference samples as they stand.
    ReferenceSides& sides = luma_sides(reference_, kSize, kIntraDiagonal);
    intra::mirror_left_side<kSize>(sides.top(), sides.left());
    measure(kIntraFirstAngular, {sides.left() + 1, 1});
    measure(kIntraLastAngular, {sides.top() + 1, 1});
    measure(kIntraDiagonal, {sides.top() - 1, -1});
  }

  // The four modes on either side of an axis or a diagonal.
  void angles_around(int coarse_mode) {
    specialize<2, 10, 18, 26, 34>(coarse_mode, [&]<int kCoarse>(Constant<kCoarse>) {
      constexpr int kFirst = std::max(kCoarse - 4, kIntraFirstAngular);
      constexpr int kLast = std::min(kCoarse + 4, kIntraLastAngular);
      for_each_constant<kFirst, kLast>([&]<int kMode>(Constant<kMode>) {
        if constexpr (kMode != kCoarse) single_angle<kMode>();
      });
    });
  }

  // From 16x16 up.
  void all_fractional_angles() {
    uint8_t* const top = reference_.filtered.top();
    uint8_t* const left = reference_.filtered.left();
    AngularSad<kSize> vertical(source_, top), horizontal(transposed_, left);
    for_each_constant<1, kDiagonalTilt - 1>([&]<int kTilt>(Constant<kTilt>) {
      constexpr auto kModes = modes_of_tilt(kTilt);
      if constexpr (uses_filtered_reference(kModes[0], kSize)) {
        extend_main_side<kSize, -kTilt>(top, left);
        extend_main_side<kSize, -kTilt>(left, top);
        const auto from_top = vertical.measure(kTilt, limits(kModes[0], kModes[2]));
        const auto from_left = horizontal.measure(kTilt, limits(kModes[1], kModes[3]));
        ranking_.add(kModes[0], from_top.positive);
        ranking_.add(kModes[1], from_left.positive);
        ranking_.add(kModes[2], from_top.negative);
        ranking_.add(kModes[3], from_left.negative);
      } else {
        for_each_constant<0, 3>(
            [&]<int kI>(Constant<kI>) { single_angle<modes_of_tilt(kTilt)[kI]>(); });
      }
    });
  }

 private:
  // Only 32x32 blocks stop early (sad_of_rows).
  uint32_t limit(int mode) const {
    return kSize == 32 ? ranking_.limit(mode) : std::numeric_limits<uint32_t>::max();
  }
  typename AngularSad<kSize>::Sads limits(int positive, int negative) const {
    return {limit(positive), limit(negative)};
  }

  template <int kMode>
  void single_angle() {
    ReferenceSides& sides = luma_sides(reference_, kSize, kMode);
    extend_main_side<kSize, signed_tilt(kMode)>(sides.main(kMode), sides.other(kMode));
    ranking_.add(kMode,
                 angular_sad<kSize, intra_pred_angle(kMode)>(source_for(kMode), sides.main(kMode)));
  }

  const uint8_t* source_for(int mode) const {
    return mode < kIntraDiagonal ? transposed_ : source_;
  }

  IntraReference& reference_;
  Ranking& ranking_;
  alignas(16) uint8_t source_[kSize * kSize];
  alignas(16) uint8_t transposed_[kSize * kSize];
};

}  // namespace rizid
