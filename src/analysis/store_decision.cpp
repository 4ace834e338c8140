/*
 * Copies the best candidate of a CU into the shared records: its samples go to the CU's
 * reconstruction, its decision, levels and maps to the CTU record. store_cu_decision() drives the
 * helpers, which take their sizes from the CU and its decision. The best candidate must be settled
 * before the call, since whatever cu.best() then gives is stored. Flags, modes and motion have an
 * entry per 4x4 samples, CU summaries one per 8x8.
 */
#include "analysis/store_decision.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#include "kernels/block_copy.h"
#include "transform/cu_residual.h"

namespace rizid {
namespace {

void store_residual(const CuRecord& cu, CuCandidate& candidate, const TuTiling& tiling) {
  CtuRecord& ctu = *cu.ctu;
  const Levels stored = ctu.levels.at(cu.at.x, cu.at.y);
  // Clears the whole CU first, so that the loop need set only coded TUs and no older flag survives
  // in the others.
  fill_block_u8_nxn(ctu.luma_cbf.from(cu.at), 0, cu.size() / 4);
  for (const Component c : kComponents) {
    const int size = 1 << tiling.log2_size(c);
    // Takes the set bits from the lowest up: 0b1010 visits TU 1, then TU 3. Without its bit a TU's
    // levels are not copied, and the CTU record keeps what it had there.
    for (unsigned coded = candidate.decision.tu_cbf[c]; coded != 0; coded &= coded - 1) {
      const Position at = z_order_position(std::countr_zero(coded), size);
      copy_levels(stored[c].at(at.x, at.y), candidate.levels()[c].at(at.x, at.y), size);
      if (c == kLuma) fill_block_u8_nxn(ctu.luma_cbf.from(cu.at + at), 1, size / 4);
    }
  }
}

// An inter CU counts as DC, which is what its decision holds.
void store_intra_modes(const CuRecord& cu, const CuDecision& decision) {
  const bool split = decision.part_mode == PartMode::kNxN;
  // An 8x8 CU in four parts gives parts of 4x4, one map entry each.
  const int size = cu.size() >> split;
  for (int i = 0; i < (split ? 4 : 1); ++i) {
    fill_block_u8_nxn(cu.ctu->intra_modes.from(cu.at + z_order_position(i, size)),
                      decision.luma_modes[i].mode, size / 4);
  }
}

// Sets `count` entries to `motion`. Four entries of 12 bytes make three vectors, which take far
// fewer stores than the entries' fields: whole CUs are filled often enough for that to show.
void fill_motion(Motion* entries, int count, const Motion& motion) {
  static_assert(sizeof(Motion) == 12);
  const auto vectors = std::bit_cast<std::array<uint32_t, 2>>(motion.mv);
  const uint32_t first = vectors[0], second = vectors[1];
  const uint32_t third = motion.ref_idx[0] | motion.ref_idx[1] << 8;  // and the padding
  // _mm_set_epi32 takes the highest lane first, so `a` lies in memory as first, second, third,
  // first, and `b` and `c` carry on from there.
  const __m128i a = _mm_set_epi32(first, third, second, first);
  const __m128i b = _mm_set_epi32(second, first, third, second);
  const __m128i c = _mm_set_epi32(third, second, first, third);
  int i = 0;
  for (; i + 4 <= count; i += 4) {
    auto* const bytes = reinterpret_cast<__m128i*>(entries + i);
    _mm_storeu_si128(bytes, a);
    _mm_storeu_si128(bytes + 1, b);
    _mm_storeu_si128(bytes + 2, c);
  }
  // Takes the rest: a PU 24 samples wide has six entries, four from the vectors and two from here.
  std::fill(entries + i, entries + count, motion);
}

// An intra CU is one PU without motion, which is what its decision holds.
void store_motion(const CuRecord& cu, const CuDecision& decision) {
  const PartMode mode = decision.intra ? PartMode::k2Nx2N : decision.part_mode;
  for (int i = 0; i < inter_pu_count(mode); ++i) {
    const Rect pu = inter_pu_rect(mode, cu.size(), i);
    const Motion motion = decision.pus[i].motion;
    for (int y = pu.y; y < pu.y + pu.height; y += 4) {
      fill_motion(&cu.ctu->motion_at(cu.at + Position{pu.x, y}), pu.width / 4, motion);
    }
  }
}

}  // namespace

void store_cu_decision(const CtuCodingContext& coding, CuRecord& cu) {
  CuCandidate& best = cu.best();
  const CuDecision& decision = best.decision;
  cu.ctu->decision_at(cu.at) = decision;

  const CuSummary summary = {static_cast<uint8_t>(cu.depth), decision.skip, decision.intra,
                             decision.qp};
  fill_block_u32_wxh(cu.ctu->cus.from(cu.at), summary, cu.size() / 8, cu.size() / 8);

  for (const Component c : kComponents) {
    const int size = cu.size() >> subsampling(c);
    copy_block_wxh(cu.reconstruction[c], best.reconstruction()[c], size, size);
  }
  store_residual(cu, best, decision.tiling(coding.params->config.sizes.log2_max_tu));
  store_intra_modes(cu, decision);
  if (coding.slice->type != SliceType::kI) store_motion(cu, decision);
}

}  // namespace rizid
