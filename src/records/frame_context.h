#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/memory.h"
#include "records/ctu_record.h"
#include "records/encoder_params.h"
#include "records/frame.h"
#include "records/plane.h"
#include "records/slice_state.h"

namespace rizid {

// The picture that one frame thread is coding, and the buffers it needs only for that time.
//
// The frame thread sets the picture up before any row starts. The row workers then write only what
// belongs to their rows: the CTU records (and those of the row above, whose SAO is decided a row
// late), and the lines of the three planes that their rows produce, deblocking reaching eleven
// lines into the row above. Each step waits for the rows above it to be done (slice_encoder.h).
struct FrameContext {
  explicit FrameContext(const EncoderParams& encoder_params);

  const EncoderParams& params;

  // Set up for each picture.
  Frame* frame = nullptr;
  StorablePicture* picture = nullptr;
  std::array<const StorablePicture*, 2> references{};  // reference 0 of each list, or null
  SliceState slice;

  // Planes of the aligned size. Intra prediction reads the reconstruction. Where the loop filters
  // are needed, its rows are deblocked in place, each once the row below no longer predicts from
  // it (deblock.h).
  Yuv reconstruction;
  Yuv deblocked;      // only with SAO, which reads it: the reconstruction once deblocked
  Yuv final_picture;  // what a decoder outputs; made only for referenced pictures

  std::vector<CtuRecord> ctus;  // in raster order

  // Once `frame` and `picture` are set. A referenced picture is made straight in its padded planes,
  // so that making it referable takes no copy: its final picture, and without SAO its
  // reconstruction, which is then the final picture once deblocked. Any other picture keeps the
  // context's own buffers.
  void place_pictures();

  CtuRecord& ctu(int col, int row) { return ctus[row * params.ctu_cols() + col]; }
  const CtuRecord& ctu(int col, int row) const { return ctus[row * params.ctu_cols() + col]; }

 private:
  Yuv own_reconstruction_;
  Yuv own_final_picture_;
  Array2D<uint8_t> samples_;
  Array3D<int16_t> levels_;
  Array2D<CuDecision> decisions_;
};

}  // namespace rizid
