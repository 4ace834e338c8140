#pragma once

#include <array>
#include <cstdint>

#include "records/cu_record.h"
#include "records/encoder_params.h"
#include "records/geometry.h"
#include "records/slice_state.h"

namespace rizid {

// What one thread needs to code CTUs. Large, so keep it off the stack.
struct CtuCodingContext {
  static constexpr int kNoQp = -1;

  const EncoderParams* params = nullptr;
  const SliceState* slice = nullptr;

  // The QP of the current CTU and what quant_set_qp derives from it.
  int qp = kNoQp;
  int qp_div6 = 0;
  int qp_mod6 = 0;
  int chroma_qp = 0;
  int chroma_qp_div6 = 0;
  int chroma_qp_mod6 = 0;
  double lambda = 0;
  double chroma_lambda = 0;
  float variance_threshold = 0;

  int previous_qp = 0;  // qPY_PREV (8.6.1) of the current CTU

  // Work blocks of the transforms.
  alignas(64) int16_t coef_block[kMaxTuSize * kMaxTuSize];
  alignas(64) int16_t pass1_block[kMaxTuSize * kMaxTuSize];

  std::array<CuRecord, kMaxCuDepth + 1> cu_records;

  // Starts work on a picture. The QP state is invalid until the next quant_set_qp.
  void bind(const EncoderParams& encoder_params, const SliceState& slice_state) {
    params = &encoder_params;
    slice = &slice_state;
    qp = kNoQp;
  }
};

}  // namespace rizid
