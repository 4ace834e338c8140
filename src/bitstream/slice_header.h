#pragma once

#include <span>

#include "bitstream/nal_unit.h"
#include "records/bitstream_buffer.h"
#include "records/encoder_params.h"
#include "records/slice_state.h"

namespace rizid {

// Appends a slice as one independent slice segment. `substreams` is its data, already escaped: one
// for each CTU row with wavefront coding, else one.
void write_slice_nal_unit(OutputBitstream& stream, const EncoderParams& params,
                          const SliceState& slice, int slice_index,
                          std::span<const BitstreamBuffer> substreams);

}  // namespace rizid
