#include "encoder/reference_padding.h"

#include <algorithm>

#include "kernels/block_copy.h"
#include "kernels/interpolation.h"
#include "kernels/plane_borders.h"
#include "kernels/simd.h"

namespace rizid {
namespace {

// The luma filter reads three samples before a position and four after it.
constexpr int kTapsBefore = 3;
constexpr int kTapsAfter = 4;
constexpr int kCarriedLines = kTapsBefore + kTapsAfter;
constexpr int kStripLines = 32;

// This far outside the coded picture, the filters see nothing but its repeated edge. So they run
// only up to here, and their last results are repeated in turn.
constexpr int kFilteredBeyond = 8;

constexpr int kFlatTileWidth = 16;

// Margins start beyond the aligned picture, from which the limits of motion vectors are measured.
// The final picture is usually made in the padded plane already, and then only its borders are
// extended.
void copy_rows_to_padded_plane(Plane to, const FrameContext& frame, Component c, Span luma_lines) {
  const int shift = subsampling(c);
  const Span lines = {luma_lines.first >> shift, luma_lines.end >> shift};
  const Area coded = {{0, frame.params.coded_width() >> shift},
                      {0, frame.params.coded_height() >> shift}};
  const ConstPlane from = frame.final_picture[c];
  if (from.data != to.data) {
    copy_block_wxh(to.at(0, lines.first), from.at(0, lines.first), coded.columns.size(),
                   lines.size());
  }
  extend_plane_borders(to, lines, coded,
                       padded_area(frame.picture->width >> shift, frame.picture->height >> shift,
                                   kLumaMargin >> shift));
}

// Builds the phase planes, a strip of lines at a time.
class PhaseBuilder {
 public:
  PhaseBuilder(const FrameContext& frame, PhaseRows& window)
      : planes_(frame.picture->phase_planes),
        window_(window),
        filtered_(
            padded_area(frame.params.coded_width(), frame.params.coded_height(), kFilteredBeyond)),
        padded_(padded_area(frame.picture->width, frame.picture->height, kPhasePlaneReach)) {}

  // Fills the window's carried lines with the last lines above `line`, whose planes are built by
  // the row above. The rounded values go to `scratch`, so as not to write those planes again.
  void slice_encoder_carry_lines_above(int line, std::array<Plane, 3> scratch) const {
    const auto intermediate = [&](int fx) { return window(fx, 0); };
    interp_luma_h_all_phases({intermediate(1), intermediate(2), intermediate(3)}, scratch,
                             plane(0, 0, line - kCarriedLines), window_.width, kCarriedLines);
  }

  // Finds the flat tiles of the strip's lines and of the carried lines above them, from plane 0,
  // and returns whether the passes are to look for them. A tile is flat along a line where the 23
  // samples that the horizontal taps read for it are equal, and flat with the line above where
  // that line's are equal to them too. Camera footage has few flat tiles, and looking for them
  // then costs more than it saves: so a strip whose first line has less than half of its tiles
  // flat is passed over. Whether it is makes no difference to the planes.
  bool slice_encoder_find_flat_tiles(Span strip) const {
    const int tiles = window_.width / kFlatTileWidth;
    const int words = window_.words;
    const bool known_above = slice_encoder_carry_flat_tiles(strip);
    const auto mark_line = [&](int line) {
      int count = 0;
      const size_t at = flat_index(strip, line);
      const uint8_t* const samples = &plane(0, 0, line)(-kTapsBefore, 0);
      for (int tile = 0; tile < tiles; ++tile) {
        const uint8_t* const first = samples + tile * kFlatTileWidth;
        const __m128i left = load16(first);
        const __m128i all = _mm_set1_epi8(static_cast<char>(first[0]));
        const __m128i right = load16(first + kTapsBefore + kTapsAfter);
        if (_mm_movemask_epi8(
                _mm_and_si128(_mm_cmpeq_epi8(left, all), _mm_cmpeq_epi8(right, all))) != 0xFFFF) {
          continue;
        }
        ++count;
        const uint64_t bit = uint64_t{1} << tile % 64;
        window_.flat_along[at + tile / 64] |= bit;
        const bool above_flat =
            line > strip.first - kCarriedLines &&
            (window_.flat_along[at - words + tile / 64] & bit) != 0 &&
            _mm_movemask_epi8(_mm_cmpeq_epi8(left, load16(first - planes_[0].stride))) == 0xFFFF;
        if (above_flat) window_.flat_with_above[at + tile / 64] |= bit;
      }
      return count;
    };
    if (2 * mark_line(strip.first) < tiles) return false;
    // The first line is marked again where the line above it was not known yet.
    const int first = known_above ? strip.first + 1 : strip.first - kCarriedLines;
    for (int line = first; line < strip.end; ++line) mark_line(line);
    window_.flat_lines_end = strip.end;
    return true;
  }

  // Clears the flat tiles of the window's lines, and returns whether those of the carried lines are
  // known all the same. The carried lines are the last lines of the strip above, so where that
  // strip was looked at, their tiles are taken over. (That strip is a full one: only a row's last
  // strip is shorter, and none follows it in the row.) The first carried line's flatness with the
  // line above then differs from a search's, but no pass reads it: the vertical taps of the lines
  // built here start below it.
  bool slice_encoder_carry_flat_tiles(Span strip) const {
    const bool known_above = window_.flat_lines_end == strip.first;
    window_.flat_lines_end = PhaseRows::kNoFlatLines;
    const Span above = {strip.first - kStripLines, strip.first};
    for (std::vector<uint64_t>* flags : {&window_.flat_along, &window_.flat_with_above}) {
      auto rest = flags->begin();
      if (known_above) {
        const auto last_lines_above =
            flags->begin() + flat_index(above, strip.first - kCarriedLines);
        rest = std::copy_n(last_lines_above, kCarriedLines * window_.words, flags->begin());
      }
      std::fill(rest, flags->end(), 0);
    }
    return known_above;
  }

  // Fills the window below its carried lines, and the planes without a vertical phase.
  void slice_encoder_interpolate_rows_horizontal(Span strip, bool flat_tiles) const {
    const auto intermediate = [&](int fx) { return window(fx, kCarriedLines); };
    const auto to = [&](int fx) { return plane(fx, 0, strip.first); };
    const std::array intermediates = {intermediate(1), intermediate(2), intermediate(3)};
    const std::array rounded = {to(1), to(2), to(3)};
    if (flat_tiles) {
      interp_luma_h_all_phases_flat(
          intermediates, rounded, to(0), window_.width, strip.size(),
          {&window_.flat_along[flat_index(strip, strip.first)], window_.words});
    } else {
      interp_luma_h_all_phases(intermediates, rounded, to(0), window_.width, strip.size());
    }
    for (int fx = 1; fx < 4; ++fx) extend_plane_borders(planes_[fx], strip, filtered_, padded_);
  }

  // Builds the lines whose last tap lies in the strip, then slides the window on.
  void slice_encoder_interpolate_rows_vertical(Span strip, bool flat_tiles) const {
    const Area known = {filtered_.columns,
                        {filtered_.lines.first + kTapsBefore, filtered_.lines.end - kTapsAfter}};
    const Span lines = {std::max(strip.first - kTapsAfter, known.lines.first),
                        strip.end - kTapsAfter};
    // Flat under all eight taps: along the first line they read, and with the line above along
    // each of the others.
    const int words = window_.words;
    for (int line = lines.first; flat_tiles && line < lines.end; ++line) {
      for (int word = 0; word < words; ++word) {
        uint64_t flat = window_.flat_along[flat_index(strip, line - kTapsBefore) + word];
        for (int tap = 1 - kTapsBefore; tap <= kTapsAfter; ++tap) {
          flat &= window_.flat_with_above[flat_index(strip, line + tap) + word];
        }
        window_.flat_below[size_t(line - lines.first) * words + word] = flat;
      }
    }
    const FlatTiles flat = {window_.flat_below.data(), words};
    for (int fx = 0; fx < 4; ++fx) {
      const std::array to = {plane(fx, 1, lines.first), plane(fx, 2, lines.first),
                             plane(fx, 3, lines.first)};
      if (fx == 0) {
        const ConstPlane from = plane(0, 0, lines.first);
        if (flat_tiles) {
          interp_luma_v_8_to_8_all_phases_flat(to, from, window_.width, lines.size(), flat);
        } else {
          interp_luma_v_8_to_8_all_phases(to, from, window_.width, lines.size());
        }
      } else {
        const ConstPlane16 from = window(fx, kCarriedLines + lines.first - strip.first);
        if (flat_tiles) {
          interp_luma_v_16_to_8_all_phases_flat(to, from, window_.width, lines.size(), flat);
        } else {
          interp_luma_v_16_to_8_all_phases(to, from, window_.width, lines.size());
        }
        std::copy_n(window(fx, strip.size()).data, kCarriedLines * window_.width,
                    window(fx, 0).data);
      }
      for (int fy = 1; fy < 4; ++fy)
        extend_plane_borders(planes_[4 * fy + fx], lines, known, padded_);
    }
  }

 private:
  Plane plane(int fx, int fy, int line) const {
    return planes_[4 * fy + fx].at(-kFilteredBeyond, line);
  }
  Plane16 window(int fx, int line) const {
    return {window_.samples.row(fx - 1, line), window_.width};
  }
  // Where the flat tiles of a line lie in the window's lists: the carried lines come first.
  static int flat_line(Span strip, int line) { return line - strip.first + kCarriedLines; }
  size_t flat_index(Span strip, int line) const {
    return size_t(flat_line(strip, line)) * window_.words;
  }

  const PaddedPlanes& planes_;
  PhaseRows& window_;
  const Area filtered_;
  const Area padded_;
};

Span coded_lines(const EncoderParams& params, int row) {
  const bool last = row + 1 == params.ctu_rows();
  return {row * params.ctu_size(), last ? params.coded_height() : (row + 1) * params.ctu_size()};
}

}  // namespace

// The carried lines, then those of a strip. Before the first strip of a row, these also take the
// rounded values of the carried lines, so there are at least as many of them.
PhaseRows::PhaseRows(int coded_width)
    : width(coded_width + 2 * kFilteredBeyond),
      samples(get_mem3D<int16_t>(3, kCarriedLines + std::max(kStripLines, kCarriedLines), width)),
      words((width / kFlatTileWidth + 63) / 64),
      flat_along(size_t(kCarriedLines + kStripLines) * words),
      flat_with_above(flat_along.size()),
      flat_below(size_t(kStripLines) * words) {}

void slice_encoder_copy_ctu_row(const FrameContext& frame, int row) {
  const StorablePicture& picture = *frame.picture;
  const Span coded = coded_lines(frame.params, row);
  copy_rows_to_padded_plane(picture.phase_planes[0], frame, kLuma, coded);
  for (const Component c : kChromaComponents) {
    copy_rows_to_padded_plane(picture.padded_chroma[c - kCb], frame, c, coded);
  }
}

void slice_encoder_interpolate_ctu_row(const FrameContext& frame, PhaseRows& window, int row) {
  const EncoderParams& params = frame.params;
  const bool last = row + 1 == params.ctu_rows();
  const Span coded = coded_lines(params, row);
  const PhaseBuilder builder(frame, window);
  window.flat_lines_end = PhaseRows::kNoFlatLines;
  if (row > 0 && params.config.all_subpel_planes) {
    // The lines below the carried ones are free until the first strip fills them.
    const auto scratch = [&](int fx) {
      return Plane{reinterpret_cast<uint8_t*>(window.samples.row(fx - 1, kCarriedLines)),
                   2 * window.width};
    };
    builder.slice_encoder_carry_lines_above(coded.first, {scratch(1), scratch(2), scratch(3)});
  }
  const int end = coded.end + (last ? kFilteredBeyond : 0);
  for (int line = row == 0 ? -kFilteredBeyond : coded.first; line < end; line += kStripLines) {
    const Span strip = {line, std::min(line + kStripLines, end)};
    const bool flat_tiles = builder.slice_encoder_find_flat_tiles(strip);
    builder.slice_encoder_interpolate_rows_horizontal(strip, flat_tiles);
    if (params.config.all_subpel_planes) {
      builder.slice_encoder_interpolate_rows_vertical(strip, flat_tiles);
    }
  }
}

void slice_encoder_publish_padded_row(const FrameContext& frame, int row) {
  const EncoderParams& params = frame.params;
  const bool last = row + 1 == params.ctu_rows();
  // The vertical taps of a line reach four lines below it, and the lines from the end of the row
  // on are not final until the next row is deblocked: so this is the last line whose planes are
  // complete.
  frame.frame->reconstructed_line.publish(last ? Frame::kAllLines
                                               : coded_lines(params, row).end - kTapsAfter - 1);
}

void slice_encoder_pad_ctu_row(const FrameContext& frame, PhaseRows& window, int row) {
  slice_encoder_copy_ctu_row(frame, row);
  slice_encoder_interpolate_ctu_row(frame, window, row);
  slice_encoder_publish_padded_row(frame, row);
}

}  // namespace rizid
