// Makes a picture referable, CTU row by CTU row: its final samples go into planes with replicated
// margins, and its luma is interpolated at every quarter-sample phase.
#pragma once

#include <cstdint>

#include "platform/memory.h"
#include "records/frame_context.h"

namespace rizid {

// A window of lines filtered at the three horizontal phases. It slides down the picture, small
// enough to stay in the cache until the vertical pass has read it.
struct PhaseRows {
  explicit PhaseRows(int coded_width);

  int width;
  Array3D<int16_t> samples;  // [phase][line][x]
};

// Pads `row` of the final picture and publishes the lines that are now complete. The rows of a
// picture take their turns from the top.
void slice_encoder_pad_ctu_row(const FrameContext& frame, PhaseRows& window, int row);

}  // namespace rizid
