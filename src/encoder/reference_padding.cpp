#include "encoder/reference_padding.h"

#include <algorithm>

#include "kernels/interpolation.h"

namespace rizid {
namespace {

// The luma filter reads three samples before a position and four after it.
constexpr int kTapsBefore = 3;
constexpr int kTapsAfter = 4;
constexpr int kCarriedLines = kTapsBefore + kTapsAfter;
constexpr int kStripLines = 16;  // divides the margin and every CTU size

struct Lines {
  int first;
  int end;
};

// Copies lines of the coded picture and repeats its edge samples out to `margin` beyond the
// *aligned* picture, from which the limits of motion vectors are measured.
void copy_rows_to_padded_plane(Plane to, ConstPlane from, Lines lines, int shift,
                               const EncoderParams& params) {
  const int margin = kLumaMargin >> shift;
  const int width = params.coded_width() >> shift;
  const int height = params.coded_height() >> shift;
  const int right_end = (params.config.aligned_width() >> shift) + margin;
  const int bottom_end = (params.config.aligned_height() >> shift) + margin;
  const int first = lines.first >> shift;
  const int end = lines.end >> shift;

  for (int y = first; y < end; ++y) {
    const uint8_t* const line = from.row(y);
    std::fill_n(to.row(y) - margin, margin, line[0]);
    std::copy_n(line, width, to.row(y));
    std::fill(to.row(y) + width, to.row(y) + right_end, line[width - 1]);
  }
  const auto repeat_line = [&](int line, Lines over) {
    for (int y = over.first; y < over.end; ++y) {
      std::copy_n(to.row(line) - margin, margin + right_end, to.row(y) - margin);
    }
  };
  if (first == 0) repeat_line(0, {-margin, 0});
  if (end == height) repeat_line(height - 1, {height, bottom_end});
}

Plane16 window_plane(const PhaseRows& window, int fx, int line) {
  return {window.samples.row(fx - 1, line), window.width};
}

Plane phase_plane(const StorablePicture& picture, int fx, int fy, int line) {
  return picture.phase_planes[4 * fy + fx].at(-kPhasePlaneReach, line);
}

// Fills the window below its carried lines, and the planes without a vertical phase.
void slice_encoder_interpolate_rows_horizontal(const StorablePicture& picture, PhaseRows& window,
                                               Lines lines) {
  const auto intermediate = [&](int fx) { return window_plane(window, fx, kCarriedLines); };
  const auto plane = [&](int fx) { return phase_plane(picture, fx, 0, lines.first); };
  interp_luma_h_all_phases({intermediate(1), intermediate(2), intermediate(3)},
                           {plane(1), plane(2), plane(3)}, plane(0), window.width,
                           lines.end - lines.first);
}

// Builds the lines whose last tap lies in the strip `filtered`, then slides the window on.
void slice_encoder_interpolate_rows_vertical(const StorablePicture& picture, PhaseRows& window,
                                             Lines filtered) {
  const int first = std::max(filtered.first - kTapsAfter, -kPhasePlaneReach);
  const int count = filtered.end - kTapsAfter - first;
  const auto planes = [&](int fx) {
    return std::array{phase_plane(picture, fx, 1, first), phase_plane(picture, fx, 2, first),
                      phase_plane(picture, fx, 3, first)};
  };
  interp_luma_v_8_to_8_all_phases(planes(0), phase_plane(picture, 0, 0, first), window.width,
                                  count);
  for (int fx = 1; fx < 4; ++fx) {
    interp_luma_v_16_to_8_all_phases(
        planes(fx), window_plane(window, fx, kCarriedLines + first - filtered.first), window.width,
        count);
    std::copy_n(window_plane(window, fx, filtered.end - filtered.first).data,
                kCarriedLines * window.width, window_plane(window, fx, 0).data);
  }
}

}  // namespace

PhaseRows::PhaseRows(int aligned_width)
    : width(aligned_width + 2 * kPhasePlaneReach),
      samples(get_mem3D<int16_t>(3, kCarriedLines + kStripLines, width)) {}

void slice_encoder_pad_ctu_row(const FrameContext& frame, PhaseRows& window, int row) {
  const EncoderParams& params = frame.params;
  const StorablePicture& picture = *frame.picture;
  const bool last = row + 1 == params.ctu_rows();
  const Lines coded = {row * params.ctu_size(),
                       last ? params.coded_height() : (row + 1) * params.ctu_size()};

  copy_rows_to_padded_plane(picture.phase_planes[0], frame.final_picture[kLuma], coded, 0,
                            params);
  for (const Component c : kChromaComponents) {
    copy_rows_to_padded_plane(picture.padded_chroma[c - kCb], frame.final_picture[c], coded,
                              1, params);
  }

  const Lines padded = {row == 0 ? -kLumaMargin : coded.first,
                        last ? picture.height + kLumaMargin : coded.end};
  for (int line = padded.first; line < padded.end; line += kStripLines) {
    const Lines strip = {line, line + kStripLines};
    slice_encoder_interpolate_rows_horizontal(picture, window, strip);
    if (params.config.all_subpel_planes) {
      slice_encoder_interpolate_rows_vertical(picture, window, strip);
    }
  }
  frame.frame->reconstructed_line.publish(last ? Frame::kAllLines : coded.end - kTapsAfter - 1);
}

}  // namespace rizid
