// A picture under analysis and its references, without an encoder around them.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <ostream>

#include "analysis/motion_search.h"
#include "cabac/ctu_maps.h"
#include "cabac/engine.h"
#include "encoder/reference_padding.h"
#include "encoder/slice_encoder.h"
#include "transform/quant_setup.h"

namespace rizid {

// Smooth and without repeats, so that every search can walk downhill to the true motion.
inline uint8_t landscape(double x, double y) {
  return static_cast<uint8_t>(128.5 + 50 * std::sin(x / 11 + y / 29) +
                              50 * std::cos(y / 9 - x / 37) +
                              15 * std::sin(x / 4.3) * std::cos(y / 3.7));
}

class PictureFixture {
 public:
  // The current picture has POC 4; the references have POC 2 and 10.
  explicit PictureFixture(SliceType type, int width = 192, int height = 192,
                          bool all_subpel_planes = true) {
    EncoderConfig& config = params->config;
    config.width = params->sps.pic_width_in_luma_samples = width;
    config.height = params->sps.pic_height_in_luma_samples = height;
    config.all_subpel_planes = all_subpel_planes;
    config.fast_mode = false;  // which a test may switch on
    params->slices[0] = {0, params->ctu_rows()};
    params->horizontal_search_range = params->vertical_search_range = 128;
    quant_init_tables(params->quant_tables, false);
    motion_search_build_mv_cost_tables(params->mv_cost_tables);

    config.sao = true;  // so that the deblocked picture is there for a test that switches it on
    frame = std::make_unique<FrameContext>(*params);
    workspace->phase_rows = PhaseRows(params->coded_width());
    config.sao = false;
    for (Frame& each : frames_) {
      each.picture = alloc_storable_picture(*params);
      std::fill_n(each.picture->motion_map[0], each.picture->width * each.picture->height / 16,
                  Motion{});
      each.picture->slice_type = SliceType::kP;
    }
    bind(frames_[2]);
    frame->references = {&reference(0), type == SliceType::kB ? &reference(1) : nullptr};
    frame->picture->poc_distance = {2, -6};
    frame->slice.type = type;
    frame->slice.num_ref_idx_active = {1, type == SliceType::kB};
    for (CtuRecord& ctu : frame->ctus) {
      ctu.motion = frame->picture->motion().at(ctu.origin.x / 4, ctu.origin.y / 4);
      cabac_init_ctu_maps(ctu, {}, 64);
    }
  }

  StorablePicture& reference(int list) { return *frames_[list].picture; }
  const Frame& reference_frame(int list) const { return frames_[list]; }

  // Both take luma(x, y); chroma repeats the luma at half size.
  template <class Luma>
  void paint_source(Luma luma) {
    paint(frame->picture->source(), luma);
  }
  // With `rows_apart`, the rows build their phase planes as row workers may: each with a window of
  // its own, from the bottom up, once all are copied.
  template <class Luma>
  void paint_reference(int list, Luma luma, bool rows_apart = false) {
    paint(frame->final_picture, luma);
    bind(frames_[list]);
    if (rows_apart) {
      for (int row = 0; row < params->ctu_rows(); ++row) slice_encoder_copy_ctu_row(*frame, row);
      for (int row = params->ctu_rows() - 1; row >= 0; --row) {
        PhaseRows window(params->coded_width());
        slice_encoder_interpolate_ctu_row(*frame, window, row);
      }
      for (int row = 0; row < params->ctu_rows(); ++row)
        slice_encoder_publish_padded_row(*frame, row);
    } else {
      PhaseRows window(params->coded_width());
      for (int row = 0; row < params->ctu_rows(); ++row)
        slice_encoder_pad_ctu_row(*frame, window, row);
    }
    bind(frames_[2]);
  }

  // Binds the workspace and sets up the record of a CU in CTU (1, 1).
  CuRecord& cu(Position at, int log2_size, int qp = 27) {
    CtuCodingContext& coding = workspace->coding;
    coding.bind(*params, frame->slice);
    quant_set_qp(coding, qp);
    intra_analysis_bind(workspace->intra, coding);
    inter_analysis_bind(workspace->inter, coding, *frame);

    CuRecord& record = coding.cu_records[6 - log2_size];
    record.ctu = &frame->ctu(1, 1);
    record.at = at;
    record.depth = 6 - log2_size;
    record.log2_size = log2_size;
    const Position origin = record.in_picture();
    record.source = frame->picture->source().at(origin.x, origin.y);
    record.reconstruction = frame->reconstruction.at(origin.x, origin.y);
    cabac_init_contexts(record.estimator, frame->slice.type, qp);
    return record;
  }

  // Makes the unit at `at` of CTU (1, 1) an inter-coded neighbour.
  void place(Position at, const Motion& motion) {
    CtuRecord& ctu = frame->ctu(1, 1);
    ctu.cus[at].intra = false;
    ctu.motion_at(at) = motion;
  }

  std::unique_ptr<EncoderParams> params = std::make_unique<EncoderParams>();
  std::unique_ptr<FrameContext> frame;
  std::unique_ptr<RowWorkspace> workspace = std::make_unique<RowWorkspace>();

 private:
  void bind(Frame& to) {
    frame->frame = &to;
    frame->picture = to.picture.get();
  }

  template <class Luma>
  void paint(const Yuv& picture, Luma luma) const {
    for (const Component c : kComponents) {
      const int shift = subsampling(c);
      for (int y = 0; y < params->coded_height() >> shift; ++y) {
        for (int x = 0; x < params->coded_width() >> shift; ++x) {
          picture[c](x, y) = luma(x << shift, y << shift);
        }
      }
    }
  }

  std::array<Frame, 3> frames_;
};

inline std::ostream& operator<<(std::ostream& out, Mv mv) {
  return out << '(' << mv.x << ", " << mv.y << ')';
}

inline std::ostream& operator<<(std::ostream& out, const Motion& motion) {
  for (int list = 0; list < 2; ++list) {
    if (motion.uses(list)) out << 'L' << list << motion.mv[list];
  }
  return out;
}

}  // namespace rizid
