/*
 * Fills the scales that quantisation and dequantisation multiply by, and moves a CTU's context to
 * another QP. The scales depend on QP only through its remainder modulo 6, so six sets for intra
 * and six for inter serve all QPs. The context keeps that remainder, which selects a set, beside
 * the quotient, for luma and chroma apart.
 */
#include "transform/quant_setup.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "transform/quant.h"

namespace rizid {
namespace {

constexpr std::array levelScale = {40, 45, 51, 57, 64, 72};

using ScalingMatrix = std::array<std::array<uint8_t, 8>, 8>;

// The default scaling lists (Table 7-6), in raster order.
constexpr ScalingMatrix kDefaultIntra = {{{16, 16, 16, 16, 17, 18, 21, 24},
                                          {16, 16, 16, 16, 17, 19, 22, 25},
                                          {16, 16, 17, 18, 20, 22, 25, 29},
                                          {16, 16, 18, 21, 24, 27, 31, 36},
                                          {17, 17, 20, 24, 30, 35, 41, 47},
                                          {18, 19, 22, 27, 35, 44, 54, 65},
                                          {21, 22, 25, 31, 41, 54, 70, 88},
                                          {24, 25, 29, 36, 47, 65, 88, 115}}};
constexpr ScalingMatrix kDefaultInter = {{{16, 16, 16, 16, 17, 18, 20, 24},
                                          {16, 16, 16, 17, 18, 20, 24, 25},
                                          {16, 16, 17, 18, 20, 24, 25, 28},
                                          {16, 17, 18, 20, 24, 25, 28, 33},
                                          {17, 18, 20, 24, 25, 28, 33, 41},
                                          {18, 20, 24, 25, 28, 33, 41, 54},
                                          {20, 24, 25, 28, 33, 41, 54, 71},
                                          {24, 25, 28, 33, 41, 54, 71, 91}}};

// Also the factor of every position of a 4x4 TU, and of every DC. No factor is smaller, which the
// quantiser's dead zone relies on.
constexpr int kFlatFactor = 16;

// `matrix` is null for flat scales.
void fill_scales(QuantTables::Scales& scales, int qp_mod6, const ScalingMatrix* matrix) {
  for (int log2_size = 2; log2_size <= 5; ++log2_size) {
    const int size = 1 << log2_size;
    for (int i = 0; i < size * size; ++i) {
      // Stretches the 8x8 list over the TU by repeating its entries. In a 32x32 TU, i = 300 is row
      // 9, column 12, which gives entry [2][3]: 9 * 8 / 32 = 2 and 12 * 8 / 32 = 3. Multiplying
      // before dividing keeps the fraction.
      const int row = i / size * 8 / size;
      const int column = i % size * 8 / size;
      const int factor = matrix && size > 4 ? (*matrix)[row][column] : kFlatFactor;
      const int at = QuantTables::offset(log2_size) + i;
      // A factor of 16 cancels out and leaves quant_scale itself; a larger one makes the scale
      // smaller, rounded down.
      scales.quant[at] = static_cast<int16_t>(quant_scale[qp_mod6] * kFlatFactor / factor);
      // The largest product is 72 * 115 = 8280, well within 16 bits.
      scales.dequant[at] = static_cast<int16_t>(levelScale[qp_mod6] * factor);
    }
  }
}

}  // namespace

void quant_init_tables(QuantTables& tables, bool scaling_lists) {
  for (int qp_mod6 = 0; qp_mod6 < 6; ++qp_mod6) {
    fill_scales(tables.intra[qp_mod6], qp_mod6, scaling_lists ? &kDefaultIntra : nullptr);
    fill_scales(tables.inter[qp_mod6], qp_mod6, scaling_lists ? &kDefaultInter : nullptr);
  }
}

void quant_set_qp(CtuCodingContext& context, int qp) {
  // Only the QP is compared, so after a change of slice or parameters the lambdas and the chroma
  // QP stay as they were until the QP differs.
  if (qp == context.qp) return;
  // The clamp keeps the index within 0..57 whatever the offset: QP 51 with an offset of 12 reads
  // entry 57, not 63.
  const int chroma_qp =
      chroma_qp_table[std::clamp(qp + context.params->pps.pps_cb_qp_offset, 0, 57)];
  context.qp = qp;
  context.qp_div6 = qp / 6;
  context.qp_mod6 = qp % 6;
  context.chroma_qp = chroma_qp;
  context.chroma_qp_div6 = chroma_qp / 6;
  context.chroma_qp_mod6 = chroma_qp % 6;
  context.lambda = context.slice->lambda_factor * lambda_table[qp];
  context.chroma_lambda = context.slice->lambda_factor * lambda_table[chroma_qp];
  // Leaves out the slice's lambda_factor, so the threshold is a function of the QP alone.
  context.variance_threshold = static_cast<float>(30.0 * std::sqrt(lambda_table[qp]));
}

}  // namespace rizid
