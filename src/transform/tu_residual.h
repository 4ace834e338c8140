// Codes the residual of one transform unit whose prediction exists: transform, quantisation and
// the reconstruction that a decoder will arrive at.
#pragma once

#include <cstdint>

#include "records/ctu_coding_context.h"
#include "records/plane.h"

namespace rizid {

// Each view is at the TU's top-left sample, and exactly the TU is read or written. The
// reconstruction may be the prediction itself. Rows of levels are 16-byte aligned from 8x8 up.
struct TuBlocks {
  ConstPlane source;
  ConstPlane prediction;
  Plane reconstruction;
  Plane16 levels;
};

// Eight bytes, so that it is returned in one register. As two words and a flag it was returned in
// two, and GCC built the words on the stack one at a time and loaded them back as one, which
// stalls. 31 bits hold the magnitudes of a 32x32 TU's levels, each at most 32768.
struct TuResult {
  uint32_t level_sum : 31 = 0;  // of the magnitudes
  uint32_t exact : 1 = true;    // if set, the exact driver has the same outcome
  uint32_t distortion = 0;      // the squared error of the reconstruction

  bool cbf() const { return level_sum != 0; }
};

// Every driver writes the TU's reconstruction, at the context's QP, and all of its levels unless
// they are all zero. Luma TUs have a `log2_size` of 2 to 5, chroma TUs of 2 to 4.
TuResult transform_quant_tu_luma_intra(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_luma_inter(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_chroma_intra(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_chroma_inter(CtuCodingContext&, const TuBlocks&, int log2_size);

// The same for trial encodings. From 16x16 up their forward transform saturates on large
// residuals, which gives other levels, but still the reconstruction that belongs to them.
TuResult transform_quant_tu_luma_intra_fast(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_luma_inter_fast(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_chroma_intra_fast(CtuCodingContext&, const TuBlocks&, int log2_size);
TuResult transform_quant_tu_chroma_inter_fast(CtuCodingContext&, const TuBlocks&, int log2_size);

}  // namespace rizid
