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

// Against rows that lie anywhere: row_at(y) is the address of row y. A SAD above `limit` may come
// as any value above it: the rest of the rows are left out once those measured exceed it. An intra
// prediction lies farthest from the source in the rows farthest from the references, so those
// are measured first.
template <int kSize, class RowAt>
inline uint32_t sad_of_rows(const uint8_t* source, RowAt row_at,
                            uint32_t limit = std::numeric_limits<uint32_t>::max()) {
  constexpr int kRowsPerStep = std::min(kSize, 8);
  TileSadSum<kSize> sum(source);
  for (int y = kSize - kRowsPerStep;; y -= kRowsPerStep) {
    for_each_tile<kSize, kRowsPerStep>(y, [&](auto tile) { sum.add(tile, tile.gather(row_at)); });
    if (y == 0 || sum.total() > limit) break;
  }
  return sum.total();
}

// Limited as sad_of_rows is, but from the top down, eight rows at a time.
template <int kSize, int kAngle>
uint32_t angular_sad(const uint8_t* source, const uint8_t* main,
                     uint32_t limit = std::numeric_limits<uint32_t>::max()) {
  TileSadSum<kSize> sum(source);
  intra::AngularRows<kSize> rows(main, kAngle);
  for (int y = 4;; y += 4) {
    rows.next_four([&](auto tile, __m128i prediction) { sum.add(tile, prediction); });
    if (y == kSize || (y % 8 == 0 && sum.total() > limit)) break;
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
