#include "kernels/intra_angular_sad.h"

#include <array>

#include "kernels/intra_angles.h"
#include "kernels/simd.h"
#include "kernels/specialize.h"
#include "kernels/tile.h"

namespace rizid {
namespace {

// Where in the table the side's sample 0 lies, interpolated at `fraction`.
template <int kSize>
constexpr int origin(int fraction) {
  return fraction * 3 * kSize + kSize;
}

// Where in the table each row of a prediction starts, by signed tilt from the most negative.
template <int kSize>
constexpr auto kRowStarts = [] {
  std::array<std::array<uint16_t, kSize>, 2 * kDiagonalTilt + 1> starts{};
  for (int tilt = -kDiagonalTilt; tilt <= kDiagonalTilt; ++tilt) {
    for (int y = 0; y < kSize; ++y) {
      const int position = (y + 1) * angle_of_signed_tilt(tilt);
      starts[kDiagonalTilt + tilt][y] =
          static_cast<uint16_t>(origin<kSize>(position & 31) + (position >> 5));
    }
  }
  return starts;
}();

// Interpolates 16 samples of the side, from main[x] on, at every fraction.
template <int kSize>
inline void interpolate(uint8_t* table, const uint8_t* main, int x) {
  const Words first = widen(load16(main + x)), second = widen(load16(main + x + 1));
  const Words step = {_mm_sub_epi16(second.low, first.low), _mm_sub_epi16(second.high, first.high)};
  const auto start = [](__m128i v) { return _mm_add_epi16(_mm_slli_epi16(v, 5), splat16(16)); };
  Words sums = {start(first.low), start(first.high)};
  for_each_constant<0, 31>([&](int fraction) {
    store16(table + origin<kSize>(fraction) + x,
            _mm_packus_epi16(_mm_srli_epi16(sums.low, 5), _mm_srli_epi16(sums.high, 5)));
    sums = {_mm_add_epi16(sums.low, step.low), _mm_add_epi16(sums.high, step.high)};
  });
}

}  // namespace

template <int kSize>
AngularSad<kSize>::AngularSad(const uint8_t* source, const uint8_t* main)
    : source_(source), main_(main) {
  for (int x = 0; x < 2 * kSize; x += 16) interpolate<kSize>(interpolated_, main, x);
}

template <int kSize>
auto AngularSad<kSize>::measure(int tilt, Sads limits) -> Sads {
  const int deepest = -1 - projected_count(kSize, tilt);
  for (int x = 0; x > deepest; x -= 16) interpolate<kSize>(interpolated_, main_, x - 16);

  const auto sad = [this](int signed_tilt, uint32_t limit) {
    const auto& starts = kRowStarts<kSize>[kDiagonalTilt + signed_tilt];
    return sad_of_rows<kSize>(
        source_, [&](int y) { return interpolated_ + starts[y]; }, limit);
  };
  // In this order, the stores above have time to land.
  return {sad(tilt, limits.positive), sad(-tilt, limits.negative)};
}

template class AngularSad<16>;
template class AngularSad<32>;

}  // namespace rizid
