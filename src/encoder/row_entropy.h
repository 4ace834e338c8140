// Entropy coding of a CTU row, and how CABAC state passes from row to row (9.3.1). The estimators
// of the analysis follow the same rules as the writers.
#pragma once

#include "encoder/slice_encoder.h"

namespace rizid {

enum class RowStart {
  kFresh,      // a new substream with contexts from the tables
  kInherited,  // a new substream with the contexts left by the CTU above and to the right
  kContinued,  // the substream of the row above goes on
};

inline RowStart row_start(const EncoderParams& params, int row) {
  if (params.starts_slice(row)) return RowStart::kFresh;
  if (!params.config.wavefront) return RowStart::kContinued;
  return params.ctu_cols() > 1 ? RowStart::kInherited : RowStart::kFresh;
}

// The column of the CTU after which the next row, unless it starts afresh, takes the contexts over.
inline int handover_column(const EncoderParams& params) {
  return params.config.wavefront ? 1 : params.ctu_cols() - 1;
}

// The row below inherits the contexts as they stand after this CTU.
inline bool hands_contexts_down(const EncoderParams& params, int col, int row) {
  return params.config.wavefront && col == handover_column(params) && row + 1 < params.ctu_rows();
}

// Writes the row, whose SAO parameters must be decided, into its substream.
void slice_encoder_entropy_code_row(SliceEncoder& encoder, int row);

}  // namespace rizid
