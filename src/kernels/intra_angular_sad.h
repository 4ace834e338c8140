// The SADs of intra predictions that are never written out. `source` is a square block, aligned to
// 16 bytes and without gaps between its rows. `main` is as the prediction kernels take it, and the
// angles are those of the vertical class; a transposed source gives the horizontal one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "kernels/intra_predictors.h"
#include "records/plane.h"

namespace rizid {

template <int kSize>
class TileSadSum {
 public:
  explicit TileSadSum(const uint8_t* source) : source_(source) {}

  void add(intra::BlockTile<kSize> tile, __m128i prediction) {
    const __m128i samples = load_aligned(source_ + tile.y * kSize + tile.x);
    sum_ = _mm_add_epi32(sum_, _mm_sad_epu8(prediction, samples));
  }
  uint32_t total() const { return sum_halves(sum_); }

 private:
  const uint8_t* source_;
  __m128i sum_ = _mm_setzero_si128();
};

// Against rows that lie anywhere: row_at(y) is the address of row y. On a 32x32 block, a SAD above
// `limit` may come as any value above it: the rest of the rows are left out once those measured
// exceed it. An intra prediction lies farthest from the source in the rows farthest from the
// references, so those are measured first. Smaller blocks are measured whole, as stopping them
// early takes longer than it saves.
template <int kSize, class RowAt>
inline uint32_t sad_of_rows(const uint8_t* source, RowAt row_at,
                            uint32_t limit = std::numeric_limits<uint32_t>::max()) {
  constexpr int kRowsPerStep = std::min(kSize, 8);
  TileSadSum<kSize> sum(source);
  const auto measure_step = [&](int y) {
    for_each_tile<kSize, kRowsPerStep>(y, [&](auto tile) { sum.add(tile, tile.gather(row_at)); });
  };
  if constexpr (kSize < 32) {
    for (int y = 0; y < kSize; y += kRowsPerStep) measure_step(y);
  } else {
    for (int y = kSize - kRowsPerStep;; y -= kRowsPerStep) {
      measure_step(y);
      if (y == 0 || sum.total() > limit) break;
    }
  }
  return sum.total();
}

template <int kSize, int kAngle>
uint32_t angular_sad(const uint8_t* source, const uint8_t* main) {
  TileSadSum<kSize> sum(source);
  for (intra::AngularRows<kSize> rows(main, kAngle); !rows.done();) {
    rows.next_four([&](auto tile, __m128i prediction) { sum.add(tile, prediction); });
  }
  return sum.total();
}

// For measuring many angles of a 16x16 or 32x32 block. Every row of their predictions is a run of
// the side, interpolated at one of 32 fractions. The side is therefore interpolated once at each
// fraction, and an angle only picks its rows. What a negative angle projects in front of the side
// is all that has to be interpolated anew.
template <int kSize>
class AngularSad {
 public:
  AngularSad(const uint8_t* source, const uint8_t* main);

  struct Sads {
    uint32_t positive, negative;
  };
  // For the two angles of a tilt, each limited as sad_of_rows is. The caller has extended `main`
  // for the negative one.
  Sads measure(int tilt, Sads limits);

 private:
  const uint8_t* source_;
  const uint8_t* main_;
  alignas(16) uint8_t interpolated_[32 * 3 * kSize];  // by fraction, from main[-kSize] on
};

}  // namespace rizid
