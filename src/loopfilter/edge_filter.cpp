#include "loopfilter/edge_filter.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/simd.h"

namespace rizid {
namespace {

// Whatever the direction, a vector holds the samples at one distance from the edge, one line in
// each 16-bit lane. Its halves are the two luma segments, or Cb and Cr. Results are clipped to 8
// bits when they are stored.

// p0 to p3, or q0 to q3: index 0 touches the edge.
using LumaSide = std::array<__m128i, 4>;
struct LumaLines {
  LumaSide p, q;
};

struct ChromaLines {
  __m128i p1, p0, q0, q1;
};

inline __m128i add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }
inline __m128i negate(__m128i v) { return sub(_mm_setzero_si128(), v); }
inline __m128i less(__m128i a, __m128i b) { return _mm_cmplt_epi16(a, b); }
inline __m128i both(__m128i a, __m128i b) { return _mm_and_si128(a, b); }
inline bool any(__m128i mask) { return _mm_movemask_epi8(mask) != 0; }
inline __m128i distance(__m128i a, __m128i b) { return abs16(sub(a, b)); }
inline __m128i limit(__m128i v, __m128i bound) {
  return _mm_min_epi16(_mm_max_epi16(v, negate(bound)), bound);
}
template <int kBits>
inline __m128i round_shift(__m128i v) {
  return _mm_srai_epi16(add(v, splat16(1 << (kBits - 1))), kBits);
}
inline __m128i splat_halves(std::array<int, 2> values) {
  return _mm_unpacklo_epi64(splat16(values[0]), splat16(values[1]));
}

// Line `kLine` of each segment, in all four of the segment's lanes.
template <int kLine>
inline __m128i line(__m128i v) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, kLine * 0x55), kLine * 0x55);
}

template <EdgeDirection kDirection>
inline LumaLines load_luma(ConstPlane block) {
  constexpr bool kTransposed = kDirection == EdgeDirection::kVertical;
  const ConstPlane corner = kTransposed ? block.at(-4, 0) : block.at(0, -4);
  std::array<__m128i, 8> rows;
  for (int i = 0; i < 8; ++i) rows[i] = widen_low(load8(corner.row(i)));
  if constexpr (kTransposed) transpose_8x8(rows);
  return {{rows[3], rows[2], rows[1], rows[0]}, {rows[4], rows[5], rows[6], rows[7]}};
}

template <EdgeDirection kDirection>
inline void store_luma(Plane block, const LumaLines& lines) {
  const auto& [p, q] = lines;
  std::array rows = {p[3], p[2], p[1], p[0], q[0], q[1], q[2], q[3]};
  if constexpr (kDirection == EdgeDirection::kVertical) {
    transpose_8x8(rows);
    for (int i = 0; i < 8; i += 2) {
      store_8x2(block.at(-4, i), _mm_packus_epi16(rows[i], rows[i + 1]));
    }
  } else {
    for (int i = 1; i < 7; i += 2) {
      store_8x2(block.at(0, i - 4), _mm_packus_epi16(rows[i], rows[i + 1]));
    }
  }
}

// dp or dq of every line.
inline __m128i curvature(const LumaSide& side) {
  return distance(add(side[2], side[0]), add(side[1], side[1]));
}

// The segments whose first and last lines are flat enough for the strong filter.
inline __m128i suits_strong_filter(const LumaLines& lines, __m128i dpq, int beta, __m128i tc) {
  const auto& [p, q] = lines;
  const __m128i straight = less(add(dpq, dpq), splat16(beta >> 2));
  const __m128i level = less(add(distance(p[3], p[0]), distance(q[3], q[0])), splat16(beta >> 3));
  const __m128i small_step =
      less(distance(p[0], q[0]), round_shift<1>(_mm_mullo_epi16(tc, splat16(5))));
  const __m128i suits = both(both(straight, level), small_step);
  return both(line<0>(suits), line<3>(suits));
}

// `near` after the strong filter, which moves no sample by more than `bound`.
inline LumaSide strong_filter(const LumaSide& near, const LumaSide& far, __m128i bound) {
  const __m128i inner = add(add(near[1], near[0]), far[0]);
  const __m128i outer = add(near[3], near[2]);
  const __m128i middle = add(inner, near[2]);
  const auto towards = [&](int i, __m128i smoothed) {
    return add(near[i], limit(sub(smoothed, near[i]), bound));
  };
  return {towards(0, round_shift<3>(add(add(middle, inner), far[1]))),
          towards(1, round_shift<2>(middle)),
          towards(2, round_shift<3>(add(middle, add(outer, outer)))), near[3]};
}

// Moves the sample at the edge by `delta` and the next one by at most `second_bound`.
inline void normal_filter_side(LumaSide& side, __m128i delta, __m128i second_bound) {
  const __m128i bend = sub(_mm_avg_epu16(side[2], side[0]), side[1]);
  side[1] = add(side[1], limit(_mm_srai_epi16(add(bend, delta), 1), second_bound));
  side[0] = add(side[0], delta);
}

// Lanes whose `tc` is 0 stay as they are. `p_smooth` and `q_smooth` are dEp and dEq.
inline void normal_filter(LumaLines& lines, __m128i tc, __m128i p_smooth, __m128i q_smooth) {
  auto& [p, q] = lines;
  const __m128i step = round_shift<4>(sub(_mm_mullo_epi16(sub(q[0], p[0]), splat16(9)),
                                          _mm_mullo_epi16(sub(q[1], p[1]), splat16(3))));
  const __m128i bound = both(tc, less(abs16(step), _mm_mullo_epi16(tc, splat16(10))));
  const __m128i half_bound = _mm_srai_epi16(bound, 1);
  const __m128i delta = limit(step, bound);
  normal_filter_side(p, delta, both(half_bound, p_smooth));
  normal_filter_side(q, negate(delta), both(half_bound, q_smooth));
}

template <EdgeDirection kDirection>
inline ChromaLines load_chroma(ConstPlane cb, ConstPlane cr) {
  if constexpr (kDirection == EdgeDirection::kVertical) {
    const __m128i cb_lines = load_4x4(cb.at(-2, 0));
    const __m128i cr_lines = load_4x4(cr.at(-2, 0));
    const auto column = [&](int x) {
      const __m128i low_byte = _mm_set1_epi32(0xff);
      return _mm_packs_epi32(both(_mm_srli_epi32(cb_lines, 8 * x), low_byte),
                             both(_mm_srli_epi32(cr_lines, 8 * x), low_byte));
    };
    return {column(0), column(1), column(2), column(3)};
  } else {
    const auto row = [&](int y) {
      return widen_low(_mm_unpacklo_epi32(load4(cb.row(y)), load4(cr.row(y))));
    };
    return {row(-2), row(-1), row(0), row(1)};
  }
}

template <EdgeDirection kDirection>
inline void store_chroma(Plane cb, Plane cr, __m128i p0, __m128i q0) {
  const __m128i p_then_q = _mm_packus_epi16(p0, q0);
  if constexpr (kDirection == EdgeDirection::kVertical) {
    std::array<uint16_t, 8> pairs;
    store16(pairs.data(), _mm_unpacklo_epi8(p_then_q, high_half(p_then_q)));
    for (int y = 0; y < 4; ++y) {
      std::memcpy(&cb(-1, y), &pairs[y], 2);
      std::memcpy(&cr(-1, y), &pairs[4 + y], 2);
    }
  } else {
    const __m128i cb_then_cr = _mm_shuffle_epi32(p_then_q, _MM_SHUFFLE(3, 1, 2, 0));
    store_4x2(cb.at(0, -1), cb_then_cr);
    store_4x2(cr.at(0, -1), high_half(cb_then_cr));
  }
}

}  // namespace

template <EdgeDirection kDirection>
void filter_luma_edge(Plane block, int beta, std::array<int, 2> tc) {
  LumaLines lines = load_luma<kDirection>(block);
  const __m128i dp_lines = curvature(lines.p);
  const __m128i dq_lines = curvature(lines.q);
  const __m128i dp = add(line<0>(dp_lines), line<3>(dp_lines));
  const __m128i dq = add(line<0>(dq_lines), line<3>(dq_lines));
  const __m128i filtered = less(add(dp, dq), splat16(beta));
  if (!any(filtered)) return;

  // Each filter gets a tC of 0 in the lanes that are not its own, so they can run one after the
  // other.
  const __m128i tcs = both(splat_halves(tc), filtered);
  const __m128i strong = suits_strong_filter(lines, add(dp_lines, dq_lines), beta, tcs);
  if (any(strong)) {
    const __m128i bound = both(add(tcs, tcs), strong);
    lines = {strong_filter(lines.p, lines.q, bound), strong_filter(lines.q, lines.p, bound)};
  }
  const __m128i smooth = splat16((beta + (beta >> 1)) >> 3);
  normal_filter(lines, _mm_andnot_si128(strong, tcs), less(dp, smooth), less(dq, smooth));
  store_luma<kDirection>(block, lines);
}

template <EdgeDirection kDirection>
void filter_chroma_edge(Plane cb_block, Plane cr_block, std::array<int, 2> tc) {
  const auto [p1, p0, q0, q1] = load_chroma<kDirection>(cb_block, cr_block);
  const __m128i step = round_shift<3>(add(_mm_slli_epi16(sub(q0, p0), 2), sub(p1, q1)));
  const __m128i delta = limit(step, splat_halves(tc));
  store_chroma<kDirection>(cb_block, cr_block, add(p0, delta), sub(q0, delta));
}

template void filter_luma_edge<EdgeDirection::kVertical>(Plane, int, std::array<int, 2>);
template void filter_luma_edge<EdgeDirection::kHorizontal>(Plane, int, std::array<int, 2>);
template void filter_chroma_edge<EdgeDirection::kVertical>(Plane, Plane, std::array<int, 2>);
template void filter_chroma_edge<EdgeDirection::kHorizontal>(Plane, Plane, std::array<int, 2>);

}  // namespace rizid
