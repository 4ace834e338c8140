/*
 * Codes a CU one plane at a time, handing each TU to a driver picked at compile time and gathering
 * the results in the candidate. Inter CUs run luma, Cb and Cr, then derive the skip flag from the
 * outcome. Intra CUs get at most their two chroma planes here.
 */
#include "transform/cu_residual.h"

#include "kernels/block_copy.h"
#include "transform/tu_residual.h"

namespace rizid {
namespace {

using TuDriver = TuResult (*)(CtuCodingContext&, const TuBlocks&, int log2_size);

template <TuDriver kDriver>
void code_plane(CtuCodingContext& context, const ConstYuv& source, CuCandidate& candidate,
                Component c) {
  const TuTiling tiling = candidate.decision.tiling(context.params->config.sizes.log2_max_tu);
  const int log2_size = tiling.log2_size(c);
  const ConstPlane prediction = candidate.prediction()[c];
  const Plane reconstruction = candidate.reconstruction()[c];
  const Plane16 levels = candidate.levels()[c];

  uint16_t cbf = 0;
  uint32_t distortion = 0;
  for (int i = 0; i < tiling.count(c); ++i) {
    const auto [x, y] = z_order_position(i, 1 << log2_size);
    const TuResult result =
        kDriver(context,
                {source[c].at(x, y), prediction.at(x, y), reconstruction.at(x, y), levels.at(x, y)},
                log2_size);
    // Bit i belongs to the i-th TU in z-order: if only the first and last of four have levels, cbf
    // is 9.
    cbf |= result.cbf() << i;
    distortion += result.distortion;
    // This can only clear the flag, so one inexact TU in any plane marks the whole CU.
    candidate.exact &= result.exact;
  }
  candidate.decision.tu_cbf[c] = cbf;
  candidate.distortion[c] = distortion;
}

template <TuDriver kLumaDriver, TuDriver kChromaDriver>
void code_inter_cu(CtuCodingContext& context, const ConstYuv& source, CuCandidate& candidate,
                   bool fast_transforms) {
  // Must precede the planes, which only ever clear it.
  candidate.exact = true;
  candidate.fast_transforms = fast_transforms;
  code_plane<kLumaDriver>(context, source, candidate, kLuma);
  code_plane<kChromaDriver>(context, source, candidate, kCb);
  code_plane<kChromaDriver>(context, source, candidate, kCr);

  CuDecision& decision = candidate.decision;
  // Has to follow all three planes, since it depends on the flags they store. A 2Nx2N CU has a
  // single PU, so checking the first is enough.
  decision.skip =
      !decision.root_cbf() && decision.part_mode == PartMode::k2Nx2N && decision.pus[0].merge;
}

}  // namespace

// An 8x8 NxN CU has log2_size 3, so its chroma counts as unsplit and is coded here.
void transform_quant_cu(CtuCodingContext& context, const ConstYuv& source, CuCandidate& candidate) {
  if (!candidate.decision.intra) {
    code_inter_cu<transform_quant_tu_luma_inter, transform_quant_tu_chroma_inter>(context, source,
                                                                                  candidate, false);
  } else if (!has_split_intra_chroma(candidate.decision)) {
    code_plane<transform_quant_tu_chroma_intra>(context, source, candidate, kCb);
    code_plane<transform_quant_tu_chroma_intra>(context, source, candidate, kCr);
  }
}

// Does not look at decision.intra, so the caller must pass an inter CU.
void transform_quant_cu_fast(CtuCodingContext& context, const ConstYuv& source,
                             CuCandidate& candidate) {
  code_inter_cu<transform_quant_tu_luma_inter_fast, transform_quant_tu_chroma_inter_fast>(
      context, source, candidate, true);
}

void copy_levels(Plane16 to, ConstPlane16 from, int size) {
  // The copy counts bytes across but rows down: size 16 gives 32 bytes by 16 rows.
  constexpr int kBytes = sizeof(int16_t);
  copy_block_wxh({reinterpret_cast<uint8_t*>(to.data), kBytes * to.stride},
                 {reinterpret_cast<const uint8_t*>(from.data), kBytes * from.stride}, kBytes * size,
                 size);
}

}  // namespace rizid
