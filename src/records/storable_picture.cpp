/*
 * Allocates the buffers that a picture keeps and clears them for reuse. Sizes follow the encoder
 * parameters, so a picture fits only encodes with the same ones. A new picture has its rows marked
 * as not coded; a reused one needs reset_storable_picture() for that.
 */
#include "records/storable_picture.h"

#include <new>

namespace rizid {

PaddedPlanes::PaddedPlanes(int count, int width, int height, int margin, const char* name)
    : count_(count) {
  spacing_ = width + 2 * margin;
  // An odd number of cache lines from one line to the next, the lines of a block fall into
  // different cache sets.
  constexpr ptrdiff_t kLine = kMemoryAlignment;
  // The + 1 covers the division's remainder and the | 1 makes the count odd. With a kLine of 64,
  // one plane spaced 1120 apart gives 17 + 1 = 18, then 19 lines.
  const ptrdiff_t stride = ((count * spacing_ / kLine + 1) | 1) * kLine;
  samples_ = get_mem1Dnew<uint8_t>(stride * (height + 2 * margin), name);
  first_ = Plane{samples_.get(), stride}.at(margin, margin);
}

std::unique_ptr<StorablePicture> alloc_storable_picture(const EncoderParams& params) {
  std::unique_ptr<StorablePicture> picture(new (std::nothrow) StorablePicture);
  if (!picture) report_alloc_failure("alloc_storable_picture : StorablePicture");

  const EncoderConfig& config = params.config;
  const int width = picture->width = config.aligned_width();
  const int height = picture->height = config.aligned_height();
  picture->source_frame = get_mem1Dnew<uint8_t>(size_t(width) * size_t(height) * 3 / 2);
  if (config.bitrate > 0) {
    picture->half_resolution_luma =
        PaddedPlanes(1, width / 2, height / 2, kLumaMargin, "alloc_storable_picture : p_low_y_buf");
  }
  picture->rows = std::vector<RowRate>(params.ctu_rows());
  picture->motion_map = get_mem2D<Motion>(height / 4, width / 4);
  // The first four planes are the horizontal phases, with fy = 0.
  picture->phase_planes =
      PaddedPlanes(config.all_subpel_planes ? 16 : 4, width, height, kLumaMargin);
  picture->padded_chroma = PaddedPlanes(2, width / 2, height / 2, kChromaMargin);
  return picture;
}

void reset_storable_picture(StorablePicture& picture) {
  picture.open_gop_delta = 0;
  picture.frame_qp = 0;
  picture.planned_bits = picture.vbv_fill_at_start = picture.vbv_reserved = 0;
  for (RowRate& row : picture.rows) {
    // Otherwise a reader would take the previous picture's QP for this row's. `cost` is left
    // alone.
    row.qp = RowRate::kNotCoded;
    row.bits = row.last_col = 0;
  }
}

}  // namespace rizid
