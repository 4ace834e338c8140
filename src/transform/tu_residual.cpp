/*
 * Takes a TU from its source and prediction to levels, reconstruction and distortion. Each public
 * driver describes its case in a TuKind and goes through a table of sizes to code_tu, which tries
 * to code the residual and falls back to copying the prediction if no level remains. The context's
 * coef_block holds in turn the residual, the coefficients, the levels and the dequantised values,
 * so a context can serve only one TU at a time. The context must have its QP set beforehand, as
 * the scales, shifts and thresholds are all chosen by it.
 */
#include "transform/tu_residual.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "kernels/distortion.h"
#include "kernels/simd.h"
#include "transform/forward_transform.h"
#include "transform/inverse_transform.h"
#include "transform/quant.h"
#include "transform/residual_energy.h"
#include "transform/transform_4x4.h"

namespace rizid {
namespace {

// What tells the drivers apart.
struct TuKind {
  // Refers to the tables in the context's parameters, which have to outlive the call.
  const QuantTables::Scales& scales;
  int qp;
  int qp_div6;
  bool dst;  // for 4x4
  SecondPass second_pass;
};

// Both members come from the same dead zone, so the early exits agree with the quantiser that they
// spare.
struct Thresholds {
  QuantStep step;
  NegligibleEnergy negligible;
};

// Indexed by whether the slice is an I slice, then by QP.
template <int N>
constexpr auto kThresholds = [] {
  std::array<std::array<Thresholds, kMaxQp + 1>, 2> table{};
  for (const bool i_slice : {false, true}) {
    for (int qp = 0; qp <= kMaxQp; ++qp) {
      const QuantStep step = quant_step(N, qp, i_slice);
      table[i_slice][qp] = {step, negligible_energy<N>(step.dead_zone)};
    }
  }
  return table;
}();

// Turns the residual in coef_block into coefficients, but for the columns sure to have no level.
template <int N>
TransformedColumns transform(CtuCodingContext& context, const TuKind& kind, ResidualEnergy energy,
                             int negligible) {
  int16_t* block = context.coef_block;
  if constexpr (N == 4) {
    // In place, which forward_4x4 permits. No column is left out, and `second_pass` plays no part,
    // so the fast and exact drivers do the same work at 4x4.
    kind.dst ? fdst_4x4(block, block) : fdct_4x4(block, block);
    return {.count = N};
  } else {
    // Pass 1 goes to its own buffer, then pass 2 writes its coefficients over the residual, which
    // is no longer needed.
    fdct_pass1<N>(context.pass1_block, block, energy);
    return fdct_pass2<N>(block, context.pass1_block, kind.second_pass, negligible);
  }
}

template <int N>
inline void copy_prediction(Plane reconstruction, ConstPlane prediction) {
  // At most 16 samples at a time, so a row of a 32x32 TU takes two steps.
  constexpr int kStep = std::min(N, 16);
  for (int y = 0; y < N; ++y) {
    for (int x = 0; x < N; x += kStep) {
      store<kStep>(&reconstruction(x, y), load<kStep>(&prediction(x, y)));
    }
  }
}

// From the levels in `block`, whose magnitudes add up to `level_sum`.
template <int N>
void reconstruct(const TuBlocks& blocks, const TuKind& kind, int16_t* block, Extent extent,
                 uint32_t level_sum) {
  // Has to come before dequant overwrites the levels. The sum equals the DC's magnitude only if
  // all other levels are zero: a DC of -3 alone gives 3, but with one more level of 1 the sum is
  // 4.
  const bool dc_only = level_sum == static_cast<uint32_t>(std::abs(block[0]));
  dequant<N>(block, extent, &kind.scales.dequant[QuantTables::offset(log2_of(N))], kind.qp_div6);
  if constexpr (N == 4) {
    // There is no DC shortcut here: the first row of the DST is not constant, so a lone first
    // coefficient does not give a flat residual.
    kind.dst ? idst_4x4(blocks.reconstruction, blocks.prediction, block)
             : idct_4x4(blocks.reconstruction, blocks.prediction, block);
  } else if (dc_only) {
    idct_dc<N>(blocks.reconstruction, blocks.prediction, block[0]);
  } else {
    idct<N>(blocks.reconstruction, blocks.prediction, block, extent);
  }
}

// Leaves the reconstruction alone if there are no levels.
template <int N>
TuResult code_residual(CtuCodingContext& context, const TuBlocks& blocks, const TuKind& kind) {
  // `kind.qp` is the chroma QP for chroma TUs, so the thresholds match the scales in use.
  const auto& [step, negligible] = kThresholds<N>[context.slice->type == SliceType::kI][kind.qp];
  int16_t* block = context.coef_block;
  const ResidualEnergy energy = form_residual<N>(block, blocks.source, blocks.prediction);
  // Without levels the reconstruction is the prediction, whose squared error is the residual's
  // energy. This is therefore already the right answer for each early return below.
  TuResult result = {.distortion = static_cast<uint32_t>(energy.total)};
  // The bound proves that every coefficient would fall in the dead zone. `exact` keeps its default
  // of true, as no transform has run that could saturate.
  if (energy.total <= negligible.residual) return result;

  const TransformedColumns columns = transform<N>(context, kind, energy, negligible.column);
  result.exact = columns.exact;
  const Extent extent = significant_extent<N>(block, columns.count, step.dead_zone);
  // Returns before the levels are touched; the caller learns from cbf() that there are none to
  // read.
  if (extent.columns == 0) return result;

  // quant is given just the extent, so the levels outside it get their zeros here.
  clear_levels<N>(blocks.levels);
  result.level_sum = quant<N>(block, extent, blocks.levels,
                              &kind.scales.quant[QuantTables::offset(log2_of(N))], step);
  // A coefficient beyond the dead zone is no promise of a level after scaling, so the sum decides.
  if (!result.cbf()) return result;

  reconstruct<N>(blocks, kind, block, extent, result.level_sum);
  // Measured on the finished samples, so it includes rounding and clipping. It needs only the
  // source, as the prediction may have been overwritten by now.
  result.distortion = ssd_wxh(blocks.source, blocks.reconstruction, N, N);
  return result;
}

template <int N>
TuResult code_tu(CtuCodingContext& context, const TuBlocks& blocks, const TuKind& kind) {
  const TuResult result = code_residual<N>(context, blocks, kind);
  // If the reconstruction is the prediction itself, this stores each block of samples back where
  // it came from.
  if (!result.cbf()) copy_prediction<N>(blocks.reconstruction, blocks.prediction);
  return result;
}

// Selects the set of scales and, for luma, whether a 4x4 TU takes the DST.
enum class Prediction { kIntra, kInter };

const QuantTables::Scales& scales_of(const CtuCodingContext& context, Prediction prediction,
                                     int qp_mod6) {
  const QuantTables& tables = context.params->quant_tables;
  return prediction == Prediction::kIntra ? tables.intra[qp_mod6] : tables.inter[qp_mod6];
}

// Indexed by log2_size - 2, without a check: 2 selects code_tu<4> and 5 selects code_tu<32>.
constexpr std::array kCodeTu = {code_tu<4>, code_tu<8>, code_tu<16>, code_tu<32>};

TuResult code_luma(CtuCodingContext& context, const TuBlocks& blocks, int log2_size,
                   Prediction prediction, SecondPass second_pass) {
  // `dst` is set for intra TUs of any size, but only the 4x4 code reads it.
  const TuKind kind{scales_of(context, prediction, context.qp_mod6), context.qp, context.qp_div6,
                    prediction == Prediction::kIntra, second_pass};
  return kCodeTu[log2_size - 2](context, blocks, kind);
}

TuResult code_chroma(CtuCodingContext& context, const TuBlocks& blocks, int log2_size,
                     Prediction prediction, SecondPass second_pass) {
  // Chroma takes the DCT even for intra 4x4 TUs. The scales are those of the chroma QP's
  // remainder, which can differ from luma's.
  const TuKind kind{scales_of(context, prediction, context.chroma_qp_mod6), context.chroma_qp,
                    context.chroma_qp_div6, false, second_pass};
  return kCodeTu[log2_size - 2](context, blocks, kind);
}

}  // namespace

TuResult transform_quant_tu_luma_intra(CtuCodingContext& context, const TuBlocks& blocks,
                                       int log2_size) {
  return code_luma(context, blocks, log2_size, Prediction::kIntra, SecondPass::kExact);
}

TuResult transform_quant_tu_luma_inter(CtuCodingContext& context, const TuBlocks& blocks,
                                       int log2_size) {
  return code_luma(context, blocks, log2_size, Prediction::kInter, SecondPass::kExact);
}

TuResult transform_quant_tu_chroma_intra(CtuCodingContext& context, const TuBlocks& blocks,
                                         int log2_size) {
  return code_chroma(context, blocks, log2_size, Prediction::kIntra, SecondPass::kExact);
}

TuResult transform_quant_tu_chroma_inter(CtuCodingContext& context, const TuBlocks& blocks,
                                         int log2_size) {
  return code_chroma(context, blocks, log2_size, Prediction::kInter, SecondPass::kExact);
}

// From here on the drivers differ from those above only in SecondPass::kFast; `exact` in the
// result tells whether that could have mattered.
TuResult transform_quant_tu_luma_intra_fast(CtuCodingContext& context, const TuBlocks& blocks,
                                            int log2_size) {
  return code_luma(context, blocks, log2_size, Prediction::kIntra, SecondPass::kFast);
}

TuResult transform_quant_tu_luma_inter_fast(CtuCodingContext& context, const TuBlocks& blocks,
                                            int log2_size) {
  return code_luma(context, blocks, log2_size, Prediction::kInter, SecondPass::kFast);
}

TuResult transform_quant_tu_chroma_intra_fast(CtuCodingContext& context, const TuBlocks& blocks,
                                              int log2_size) {
  return code_chroma(context, blocks, log2_size, Prediction::kIntra, SecondPass::kFast);
}

TuResult transform_quant_tu_chroma_inter_fast(CtuCodingContext& context, const TuBlocks& blocks,
                                              int log2_size) {
  return code_chroma(context, blocks, log2_size, Prediction::kInter, SecondPass::kFast);
}

}  // namespace rizid
