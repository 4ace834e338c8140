// Makes a picture referable, CTU row by CTU row: its final samples go into planes with replicated
// margins, and its luma is interpolated at every quarter-sample phase.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "records/frame_context.h"

namespace rizid {

// A window of lines filtered at the three horizontal phases. It slides down the picture, small
// enough to stay in the cache until the vertical pass has read it.
struct PhaseRows {
  PhaseRows() = default;
  explicit PhaseRows(int coded_width);

  int width = 0;
  Array3D<int16_t> samples;  // [phase][line][x]

  // The tiles of the window's lines that are flat along the line, those that are flat together
  // with the line above, and those of the lines that the vertical pass builds that are flat under
  // all eight taps; as FlatTiles has them, `words` to a line.
  int words = 0;
  std::vector<uint64_t> flat_along, flat_with_above, flat_below;
  // The end of the strip whose tiles the first two lists hold, if that strip is of the row being
  // built. Nothing carries over into the next row: the last lines of a row still change when the
  // row below is deblocked.
  static constexpr int kNoFlatLines = INT32_MIN;
  int flat_lines_end = kNoFlatLines;
};

// The three steps of padding a row of the final picture, of which only the last goes strictly in
// turn. The phase planes of a row need the row above to be in plane 0 with its borders extended,
// and a window of its own. A referenced picture is usually made in plane 0 already, and then only
// the borders are extended.
void slice_encoder_copy_ctu_row(const FrameContext& frame, int row);
void slice_encoder_interpolate_ctu_row(const FrameContext& frame, PhaseRows& window, int row);
void slice_encoder_publish_padded_row(const FrameContext& frame, int row);

// All three, for rows that one thread pads from the top.
void slice_encoder_pad_ctu_row(const FrameContext& frame, PhaseRows& window, int row);

}  // namespace rizid
