#include "loopfilter/deblock.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "kernels/simd.h"
#include "loopfilter/edge_filter.h"
#include "loopfilter/row_boundary.h"

namespace rizid {
namespace {

// Edges are filtered on a grid of 8 samples, which in 4:2:0 chroma is every other luma edge, and
// decided in segments of 4 luma lines.
constexpr int kLumaGrid = 8;
constexpr int kChromaGrid = 16;
constexpr int kSegmentLength = 4;

// Table 8-12.
constexpr std::array<uint8_t, 52> kBetaTable = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,
                                                0,  0,  0,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                                16, 17, 18, 20, 22, 24, 26, 28, 30, 32, 34, 36, 38,
                                                40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 62, 64};
constexpr std::array<uint8_t, 54> kTcTable = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1,  1,  1,  1,  1,  1,  1,  1,  1,
    2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11, 13, 14, 16, 18, 20, 22, 24};

constexpr int kIntraStrength = 2;

struct DeblockContext {
  Yuv target;
  Rect picture;
  // The luma lines whose edges are filtered: where a block starts, for vertical edges, and where
  // the edge lies, for horizontal ones.
  int first_line;
  int end_line;
  int log2_ctu;
  int log2_max_tu;
  int beta_offset;
  int tc_offset;
  int cb_qp_offset;
  int cr_qp_offset;

  int beta(int qp) const { return kBetaTable[std::clamp(qp + beta_offset, 0, 51)]; }
  int tc(int qp, int strength) const {
    return strength == 0 ? 0 : kTcTable[std::clamp(qp + 2 * (strength - 1) + tc_offset, 0, 53)];
  }
  int chroma_tc(int qpi) const { return tc(chroma_qp_for(qpi), kIntraStrength); }
};

DeblockContext deblock_setup_picture(const FrameContext& frame, const Yuv& target, int first_line,
                                     int end_line) {
  const EncoderParams& params = frame.params;
  return {.target = target,
          .picture = {0, 0, params.coded_width(), params.coded_height()},
          .first_line = first_line,
          .end_line = end_line,
          .log2_ctu = params.config.sizes.log2_ctu,
          .log2_max_tu = params.config.sizes.log2_max_tu,
          .beta_offset = 2 * frame.slice.flags.beta_offset_div2,
          .tc_offset = 2 * frame.slice.flags.tc_offset_div2,
          .cb_qp_offset = params.pps.pps_cb_qp_offset,
          .cr_qp_offset = params.pps.pps_cr_qp_offset};
}

// A step of `distance` across the edges of a direction, and one along them.
template <EdgeDirection kDirection>
constexpr Position across(int distance) {
  return kDirection == EdgeDirection::kVertical ? Position{distance, 0} : Position{0, distance};
}
template <EdgeDirection kDirection>
constexpr Position along(int distance) {
  return kDirection == EdgeDirection::kVertical ? Position{0, distance} : Position{distance, 0};
}
template <EdgeDirection kDirection>
constexpr int coordinate_across(Position at) {
  return kDirection == EdgeDirection::kVertical ? at.x : at.y;
}

// A position beside an edge, in the CTU that holds it.
struct Side {
  const CtuRecord* ctu;
  Position at;

  Side operator+(Position step) const { return {ctu, at + step}; }
  Position in_picture() const { return ctu->origin + at; }
  const CuSummary& cu() const { return ctu->cus[at]; }
  bool has_luma_residual() const { return ctu->luma_cbf[at] != 0; }
  const Motion& motion() const { return ctu->motion_at(at); }
};

// No picture is in both lists, so comparing list by list compares the reference pictures.
bool motion_differs(const Motion& p, const Motion& q) {
  const __m128i p_vectors = load8(p.mv.data());
  const __m128i q_vectors = load8(q.mv.data());
  const __m128i distance =
      _mm_subs_epi16(_mm_max_epi16(p_vectors, q_vectors), _mm_min_epi16(p_vectors, q_vectors));
  const __m128i whole_sample_apart = _mm_cmpgt_epi16(distance, _mm_set1_epi16(3));
  return _mm_movemask_epi8(whole_sample_apart) != 0 || p.ref_idx[0] != q.ref_idx[0] ||
         p.ref_idx[1] != q.ref_idx[1];
}

// bS of a segment between two inter CUs (8.7.2.4).
inline int inter_strength(Side p, Side q, bool transform_edge) {
  if (transform_edge && (p.has_luma_residual() || q.has_luma_residual())) return 1;
  return motion_differs(p.motion(), q.motion()) ? 1 : 0;
}

// The two segments along one 8x8 block. They lie between the same two CUs, so they share their QP.
template <EdgeDirection kDirection>
void deblock_block_edge(const DeblockContext& context, Side p, Side q, bool transform_edge) {
  const Position at = q.in_picture();
  if (at.y < context.first_line || at.y >= context.end_line) return;
  const bool intra = p.cu().intra || q.cu().intra;
  std::array strengths = {kIntraStrength, kIntraStrength};
  if (!intra) {
    constexpr Position kSecond = along<kDirection>(kSegmentLength);
    strengths = {inter_strength(p, q, transform_edge),
                 inter_strength(p + kSecond, q + kSecond, transform_edge)};
    if (strengths[0] + strengths[1] == 0) return;
  }

  const int qp = (p.cu().qp + q.cu().qp + 1) >> 1;
  const Yuv block = context.target.at(at.x, at.y);
  filter_luma_edge<kDirection>(block[kLuma], context.beta(qp),
                               {context.tc(qp, strengths[0]), context.tc(qp, strengths[1])});
  if (intra && coordinate_across<kDirection>(at) % kChromaGrid == 0) {
    filter_chroma_edge<kDirection>(block[kCb], block[kCr],
                                   {context.chroma_tc(qp + context.cb_qp_offset),
                                    context.chroma_tc(qp + context.cr_qp_offset)});
  }
}

// The edge of `length` samples that starts between `p` and `q`.
template <EdgeDirection kDirection>
void deblock_edge(const DeblockContext& context, Side p, Side q, int length, bool transform_edge) {
  for (int done = 0; done < length; done += kLumaGrid) {
    const Position step = along<kDirection>(done);
    deblock_block_edge<kDirection>(context, p + step, q + step, transform_edge);
  }
}

// How far into an inter CU its second PU starts; 0 if no edge of this direction divides the CU.
template <EdgeDirection kDirection>
int prediction_edge_offset(const CuDecision& cu) {
  if (cu.intra || cu.part_mode == PartMode::k2Nx2N) return 0;
  const Rect second = inter_pu_rect(cu.part_mode, cu.size(), 1);
  return coordinate_across<kDirection>({second.x, second.y});
}

template <EdgeDirection kDirection>
void deblock_inside_cu(const DeblockContext& context, Side corner) {
  const CuDecision& cu = corner.ctu->decision_at(corner.at);
  // Within one PU, only intra prediction or a luma residual can give an edge a strength.
  const bool tu_edges_count = cu.intra || cu.tu_cbf[kLuma] != 0;
  const int tu_mask = (1 << cu.tiling(context.log2_max_tu).log2_luma) - 1;
  const int prediction_edge = prediction_edge_offset<kDirection>(cu);
  if (!tu_edges_count && prediction_edge == 0) return;

  for (int offset = kLumaGrid; offset < cu.size(); offset += kLumaGrid) {
    const bool transform_edge = tu_edges_count && (offset & tu_mask) == 0;
    if (!transform_edge && offset != prediction_edge) continue;
    const Side q = corner + across<kDirection>(offset);
    deblock_edge<kDirection>(context, q + across<kDirection>(-1), q, cu.size(), transform_edge);
  }
}

// The edges of one direction in the quadtree node at `corner`. `previous` is the CTU to the left
// or above, or null when the edge towards it is not filtered.
template <EdgeDirection kDirection>
void deblock_quadtree(const DeblockContext& context, const CtuRecord* previous, Side corner,
                      int depth) {
  const Position at = corner.in_picture();
  const int ctu_size = 1 << context.log2_ctu;
  const int size = ctu_size >> depth;
  if (!context.picture.contains(at) || at.y >= context.end_line ||
      at.y + size <= context.first_line) {
    return;
  }
  if (corner.cu().depth > depth) {
    for (int i = 0; i < 4; ++i) {
      deblock_quadtree<kDirection>(context, previous, corner + z_order_position(i, size / 2),
                                   depth + 1);
    }
    return;
  }

  const Side p = coordinate_across<kDirection>(corner.at) > 0
                     ? corner + across<kDirection>(-1)
                     : Side{previous, corner.at + across<kDirection>(ctu_size - 1)};
  if (p.ctu) deblock_edge<kDirection>(context, p, corner, size, true);
  if (size > kLumaGrid) deblock_inside_cu<kDirection>(context, corner);
}

// A row's reconstruction was written while the row was analysed, long enough before for much of it
// to have left the cache, and the vertical edges of a CTU read each of its lines from a cache line
// of its own, which the processor does not foresee. So the pass over the vertical edges asks for a
// CTU's lines while it filters the CTU to the left, and the horizontal edges find them at hand.
// (Inlined: in a function of its own, which would do nothing else, GCC takes the prefetches for a
// computation without effects and drops the call.)
[[gnu::always_inline]] inline void prefetch_ctu_lines(const DeblockContext& context, int x,
                                                      int ctu_row) {
  const int size = 1 << context.log2_ctu;
  const int first = std::max(context.first_line, ctu_row * size);
  const int end = std::min({context.end_line, (ctu_row + 1) * size, context.picture.height});
  const int width = std::min(size, context.picture.width - x);
  const auto prefetch_lines = [](ConstPlane plane, int left, int right, int first_line,
                                 int end_line) {
    for (int y = first_line; y < end_line; ++y) {
      _mm_prefetch(reinterpret_cast<const char*>(&plane(left, y)), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(&plane(right, y)), _MM_HINT_T0);
    }
  };
  prefetch_lines(context.target[kLuma], x, x + width - 1, first, end);
  for (const Component c : {kCb, kCr}) {
    prefetch_lines(context.target[c], x / 2, (x + width) / 2 - 1, first / 2, end / 2);
  }
}

template <EdgeDirection kDirection>
void deblock_ctu(const DeblockContext& context, const CtuRecord& ctu, const CtuRecord* previous) {
  deblock_quadtree<kDirection>(context, previous, {&ctu, {0, 0}}, 0);
}

}  // namespace

void deblock_ctu_row(const FrameContext& frame, const Yuv& target, int row) {
  if (frame.slice.flags.deblocking_disabled) return;
  const EncoderParams& params = frame.params;
  const int size = params.ctu_size();
  const bool last = row + 1 == params.ctu_rows();
  const DeblockContext context =
      deblock_setup_picture(frame, target, std::max(row * size - kDeferredLines, 0),
                            last ? (row + 1) * size : (row + 1) * size - kDeferredLines);
  const int cols = params.ctu_cols();
  const bool filters_top = filters_across_top_of(frame, row);

  // Horizontal edges read what the vertical ones leave. Edges of one direction never read each
  // other's results, so their order is free. Of the row above, only the block row left to this
  // one is filtered, and the edge at its top lies outside it.
  for (const int ctu_row : {row - 1, row}) {
    if (ctu_row < 0) continue;
    for (int col = 0; col < cols; ++col) {
      if (col + 1 < cols) prefetch_ctu_lines(context, (col + 1) * size, ctu_row);
      const CtuRecord* left = col > 0 ? &frame.ctu(col - 1, ctu_row) : nullptr;
      deblock_ctu<EdgeDirection::kVertical>(context, frame.ctu(col, ctu_row), left);
    }
  }
  for (const int ctu_row : {row - 1, row}) {
    if (ctu_row < 0) continue;
    for (int col = 0; col < cols; ++col) {
      const CtuRecord* above =
          ctu_row == row && filters_top ? &frame.ctu(col, ctu_row - 1) : nullptr;
      deblock_ctu<EdgeDirection::kHorizontal>(context, frame.ctu(col, ctu_row), above);
    }
  }
}

}  // namespace rizid
