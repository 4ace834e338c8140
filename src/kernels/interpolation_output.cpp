// The last step of inter prediction: from one or two predictions to 8-bit samples.
#include "kernels/interpolation.h"
#include "kernels/interpolation_filters.h"
#include "kernels/simd.h"
#include "kernels/tile.h"

namespace rizid {
namespace {

template <int kStrip>
void round_block(Plane dst, ConstPlane16 src, int w, int h) {
  // The tile type comes from walk_strips, so one body serves each tile shape. Its load gives two
  // vectors of 16-bit values, which the rounding packs into one vector of bytes.
  const auto round = [](auto tile, Plane to, ConstPlane16 from) {
    tile.store(to, round_to_samples(tile.load(from)));
  };
  walk_strips<kStrip>(w, h, round, dst, src);
}

// The additions saturate only where the result clips.
inline __m128i average(Words a, Words b) {
  const auto half_sum = [](__m128i p, __m128i q) {
    // Two values at 64 times their sample add up to 128 times the average, hence the shift by 7
    // with 64 to round: 6400 and 6464 (samples 100 and 101) give 12928 >> 7 = 101. A sum held at
    // 32767 still gives 255, and negative results are packed to 0.
    return _mm_srai_epi16(_mm_adds_epi16(_mm_adds_epi16(p, q), splat16(64)), 7);
  };
  return _mm_packus_epi16(half_sum(a.low, b.low), half_sum(a.high, b.high));
}

inline __m128i average(__m128i a, __m128i b) { return _mm_avg_epu8(a, b); }

// Source also picks the average: 16-bit planes load as Words, 8-bit planes as a single vector.
template <int kStrip, class Source>
void average_blocks(Plane dst, Source a, Source b, int w, int h) {
  const auto average_tiles = [](auto tile, Plane to, Source p, Source q) {
    tile.store(to, average(tile.load(p), tile.load(q)));
  };
  walk_strips<kStrip>(w, h, average_tiles, dst, a, b);
}

}  // namespace

void interp_round_16_to_8(Plane dst, ConstPlane16 src, int w, int h) {
  // The lambda turns a constant strip width into a function pointer; the one chosen for w is then
  // called with the planes.
  specialize_strip<16, 2>(w, [](auto n) { return &round_block<n>; })(dst, src, w, h);
}

void interp_bi_average_16_to_8(Plane dst, ConstPlane16 a, ConstPlane16 b, int w, int h) {
  specialize_strip<16, 2>(w, [](auto n) { return &average_blocks<n, ConstPlane16>; })(dst, a, b, w,
                                                                                      h);
}

void interp_bi_average_8(Plane dst, ConstPlane a, ConstPlane b, int w, int h) {
  specialize_strip<16, 2>(w, [](auto n) { return &average_blocks<n, ConstPlane>; })(dst, a, b, w,
                                                                                    h);
}

}  // namespace rizid
