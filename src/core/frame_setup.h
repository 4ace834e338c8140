// Everything about a picture that is decided before its first CTU. Pictures are set up one at a
// time and in coding order, since each builds on what the earlier ones left.
#pragma once

#include "bitstream/nal_unit.h"
#include "core/stream_import.h"
#include "ratecontrol/rate_control.h"
#include "records/frame_context.h"

namespace rizid {

// The display numbers of the latest random access points in coding order.
struct RandomAccessPoints {
  int last_idr = 0;
  int last_intra = 0;  // IDR or CRA
};

// Binds `frame` to the context and fills the slice state, except for its flags.
void pipeline_setup_frame(FrameContext& context, Frame& frame, RandomAccessPoints& access_points,
                          RateControl& rate_control);

// Begins the access unit of a key frame. `imported` is null when the sets are the encoder's own.
void pipeline_write_parameter_sets(OutputBitstream& stream, const FrameContext& context,
                                   const ImportedParameterSets* imported);

}  // namespace rizid
