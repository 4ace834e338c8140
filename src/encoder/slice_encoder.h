// Turns the picture of a FrameContext into slice NAL units.
//
// Every CTU row is analysed and deblocked, and then, once the row below has come that far,
// SAO-filtered, made referable and entropy-coded. With wavefront coding those steps can run as row
// jobs (wavefront.h); otherwise the frame thread runs them itself, slice by slice.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/inter_analysis_context.h"
#include "analysis/intra_analysis_context.h"
#include "bitstream/nal_unit.h"
#include "encoder/reference_padding.h"
#include "loopfilter/sao_decision.h"
#include "platform/sync.h"
#include "ratecontrol/rate_control.h"
#include "records/bitstream_buffer.h"
#include "records/cabac_coder.h"
#include "records/ctu_coding_context.h"
#include "records/frame_context.h"

namespace rizid {

// What one thread needs to analyse CTU rows, of whichever picture. Large: keep it off the stack.
struct RowWorkspace {
  CtuCodingContext coding;
  IntraAnalysisContext intra;
  InterAnalysisContext inter;
  PhaseRows phase_rows;  // sized for the picture before the first row is padded
};

// On a cache line of its own, since neighbouring rows are coded by different threads.
struct alignas(64) CtuRowState {
  CabacCoder estimator;
  CabacCoder writer;
  Progress analysed_ctus;
};

// One for each frame thread.
struct SliceEncoder {
  SliceEncoder(FrameContext& frame_context, RateControl& controller);

  FrameContext& frame;
  const EncoderParams& params;
  RateControl& rate_control;

  std::vector<CtuRowState> rows;
  // The contexts of the SAO syntax, which the row estimators do not follow: the SAO of a row is
  // decided a row late, after the contexts have passed to the row below. They pass on from each
  // row's decision to the next, as the writers' do.
  CabacCoder sao_estimator;
  // By CTU, with SAO. Each row's are gathered as soon as its samples are final, ahead of the
  // decision, which has to wait for the row above.
  std::vector<SaoCtuStatistics> sao_statistics;
  std::vector<BitstreamBuffer> substreams;  // one per row with wavefront coding, else one
  std::atomic<bool> substream_lost{false};  // one of them could not grow

  // Steps that take the rows strictly in order; each counts the rows that have passed it.
  Progress deblocked_rows;
  Progress filtered_rows;     // SAO
  Progress copied_rows;       // in the padded planes, borders extended
  Progress padded_rows;       // whose phase planes are published
  Progress handed_over_rows;  // the row's writer has given its contexts to the row below
};

// Prepares the picture that the FrameContext has been set up for, and fills its slice flags.
void slice_encoder_setup_frame(SliceEncoder& encoder);

// Codes one slice on the calling thread and appends its NAL unit. The slices of a picture are
// coded in order with one workspace. Returns the bits of slice data.
int64_t slice_encoder_encode_slice(SliceEncoder& encoder, RowWorkspace& workspace, int slice,
                                   OutputBitstream& output);

// Appends the NAL unit of a slice whose rows are all entropy-coded; with wavefront coding that is
// the picture's only slice. Returns the bits of slice data.
int64_t slice_encoder_finish_slice(SliceEncoder& encoder, OutputBitstream& output, int slice = 0);

}  // namespace rizid
