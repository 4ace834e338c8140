#include "encoder/ctu_row.h"

#include <algorithm>
#include <span>

#include "analysis/cu_quadtree.h"
#include "cabac/ctu_maps.h"
#include "cabac/engine.h"
#include "encoder/row_entropy.h"
#include "kernels/block_copy.h"
#include "loopfilter/deblock.h"
#include "loopfilter/sao_decision.h"
#include "loopfilter/sao_filter.h"
#include "transform/quant_setup.h"

namespace rizid {
namespace {

void slice_encoder_start_row_estimator(SliceEncoder& encoder, int row) {
  const SliceState& slice = encoder.frame.slice;
  CabacCoder& estimator = encoder.rows[row].estimator;
  switch (row_start(encoder.params, row)) {
    case RowStart::kFresh:
      cabac_init_contexts(estimator, slice.type, slice.qp);
      [[fallthrough]];
    case RowStart::kInherited:
      estimator.bits_q15 = 0;
      estimator.last_qp = static_cast<uint8_t>(slice.qp);  // as the writer's
      break;
    case RowStart::kContinued:
      estimator = encoder.rows[row - 1].estimator;
      break;
  }
}

// All CTUs of a row share one QP.
void start_row_qp(const SliceEncoder& encoder, CtuCodingContext& coding, int row) {
  const FrameContext& frame = encoder.frame;
  if (row_start(encoder.params, row) != RowStart::kContinued) coding.previous_qp = frame.slice.qp;
  quant_set_qp(coding, encoder.rate_control.enabled
                           ? rate_control_clamp_ctu_qp(encoder.rate_control, coding.previous_qp,
                                                       *frame.picture)
                           : frame.slice.qp);
}

void slice_encoder_set_ctu_neighbours(FrameContext& frame, CuRecord& root, int col, int row) {
  const EncoderParams& params = frame.params;
  const bool left = col > 0;
  const bool above = !params.starts_slice(row);
  const bool right = col + 1 < params.ctu_cols();
  const int size = params.ctu_size();
  root.neighbours = {.left = left,
                     .above = above,
                     .left_samples = std::min(params.coded_height() - row * size, size),
                     .above_samples = std::min(params.coded_width() - col * size, 2 * size)};
  cabac_init_ctu_maps(*root.ctu,
                      {.left = left ? &frame.ctu(col - 1, row) : nullptr,
                       .above = above ? &frame.ctu(col, row - 1) : nullptr,
                       .above_right = above && right ? &frame.ctu(col + 1, row - 1) : nullptr,
                       .above_left = above && left ? &frame.ctu(col - 1, row - 1) : nullptr},
                      size);
}

// Makes `root` the root of the CTU's coding quadtree.
void slice_encoder_setup_ctu(SliceEncoder& encoder, CuRecord& root, int col, int row) {
  FrameContext& frame = encoder.frame;
  root.ctu = &frame.ctu(col, row);
  root.log2_size = encoder.params.config.sizes.log2_ctu;
  const Position origin = root.ctu->origin;
  root.source = frame.picture->source().at(origin.x, origin.y);
  root.reconstruction = frame.reconstruction.at(origin.x, origin.y);
  slice_encoder_set_ctu_neighbours(frame, root, col, row);

  root.estimator = encoder.rows[row].estimator;
  root.estimator.analysis_flag = false;
  root.estimator.bits_q15 &= 0x7fff;  // the fraction alone, so that the counter never wraps
}

// Both pictures have the aligned size; their strides may differ.
void copy_plane_rows(const Yuv& to, const Yuv& from, int width, int first_line, int lines) {
  for (const Component c : kComponents) {
    const int shift = subsampling(c);
    const int first = first_line >> shift;
    copy_block_wxh(to[c].at(0, first), from[c].at(0, first), width >> shift, lines >> shift);
  }
}

// The loop filters serve only prediction and the choice of SAO parameters, so a picture that
// needs neither is left as it is. The reconstruction is deblocked in place: it is then the picture
// that SAO reads or, without SAO, the final picture itself (FrameContext::place_pictures).
void slice_encoder_deblock_ctu_row(SliceEncoder& encoder, int row) {
  const FrameContext& frame = encoder.frame;
  if (!frame.slice.flags.sao() && !frame.frame->is_referenced()) return;

  encoder.deblocked_rows.wait_until(row);
  deblock_ctu_row(frame, frame.reconstruction, row);
  encoder.deblocked_rows.publish(row + 1);
}

std::span<SaoCtuStatistics> sao_row_statistics(SliceEncoder& encoder, int row) {
  const size_t cols = encoder.params.ctu_cols();
  return std::span(encoder.sao_statistics).subspan(row * cols, cols);
}

void slice_encoder_sao_ctu_row(SliceEncoder& encoder, int row) {
  FrameContext& frame = encoder.frame;
  const EncoderParams& params = encoder.params;
  CabacCoder& handed_over = encoder.sao_estimator;
  if (row_start(params, row) == RowStart::kFresh) {
    cabac_init_contexts(handed_over, frame.slice.type, frame.slice.qp);
  }
  sao_decide_ctu_row(frame, sao_row_statistics(encoder, row), encoder.rows[row].estimator,
                     handed_over, row, handover_column(params));
  if (frame.frame->is_referenced()) sao_filter_ctu_row(frame, row);
}

}  // namespace

// Positions count lines whose phase planes are complete (slice_encoder_pad_ctu_row). A block of the
// row reaches at most the search range below the row's last line, fractions of a sample included,
// since a plane holds those on the line above them (motion_search_set_mv_limits); waiting for one
// line beyond `needed` leaves a line or two to spare.
void slice_encoder_wait_reference_rows(const SliceEncoder& encoder, int row) {
  const EncoderParams& params = encoder.params;
  const int needed = (row + 1) * params.ctu_size() + params.vertical_search_range;
  const Frame& frame = *encoder.frame.frame;
  for (const Frame* reference : {frame.list0_reference, frame.list1_reference}) {
    if (reference) reference->reconstructed_line.wait_until(needed + 1);
  }
}

void slice_encoder_wait_above_right(const SliceEncoder& encoder, int col, int row) {
  if (row == 0) return;
  encoder.rows[row - 1].analysed_ctus.wait_until(std::min(col + 2, encoder.params.ctu_cols()));
}

void slice_encoder_analyze_ctu_row(SliceEncoder& encoder, RowWorkspace& workspace, int row) {
  const EncoderParams& params = encoder.params;
  CtuCodingContext& coding = workspace.coding;
  coding.bind(params, encoder.frame.slice);
  intra_analysis_bind(workspace.intra, coding);
  inter_analysis_bind(workspace.inter, coding, encoder.frame);
  slice_encoder_start_row_estimator(encoder, row);
  start_row_qp(encoder, coding, row);

  CtuRowState& state = encoder.rows[row];
  CuRecord& root = coding.cu_records[0];
  for (int col = 0; col < params.ctu_cols(); ++col) {
    slice_encoder_wait_above_right(encoder, col, row);
    slice_encoder_setup_ctu(encoder, root, col, row);
    inter_analysis_start_ctu(workspace.inter, root.ctu->origin);
    analyze_cu_quadtree(coding, workspace.intra, workspace.inter, 0);

    state.estimator = root.estimator;
    if (root.estimator.analysis_flag) coding.previous_qp = coding.qp;
    // Before the publication below, for which the row below waits before it starts.
    if (hands_contexts_down(params, col, row)) {
      encoder.rows[row + 1].estimator.contexts = state.estimator.contexts;
    }
    if (col + 1 == params.ctu_cols()) encoder.frame.picture->rows[row].qp = coding.qp;
    state.analysed_ctus.publish(col + 1);
  }
  slice_encoder_deblock_ctu_row(encoder, row);
}

void slice_encoder_finish_ctu_row(SliceEncoder& encoder, RowWorkspace& workspace, int row) {
  FrameContext& frame = encoder.frame;
  const bool sao = frame.slice.flags.sao();
  // Rows pass the wait one at a time, so what needs nothing from the rows above is done before it:
  // the statistics, and the deblocked lines that SAO will filter in the final picture, where
  // nothing else writes the row's lines.
  if (sao) {
    sao_collect_ctu_row_stats(frame, row, sao_row_statistics(encoder, row));
    if (frame.frame->is_referenced()) {
      const int size = encoder.params.ctu_size();
      copy_plane_rows(frame.final_picture, frame.deblocked, frame.picture->width, row * size, size);
    }
  }
  encoder.filtered_rows.wait_until(row);
  if (sao) slice_encoder_sao_ctu_row(encoder, row);
  encoder.filtered_rows.publish(row + 1);
  // Padding reads nothing of the rows below, so the next row's SAO may run meanwhile. The phase
  // planes of a row read only its own lines and those of the row above, once copied, so rows build
  // them side by side and take turns only to publish them.
  if (frame.frame->is_referenced()) {
    slice_encoder_copy_ctu_row(frame, row);
    encoder.copied_rows.wait_until(row);
    encoder.copied_rows.publish(row + 1);
    slice_encoder_interpolate_ctu_row(frame, workspace.phase_rows, row);
    encoder.padded_rows.wait_until(row);
    slice_encoder_publish_padded_row(frame, row);
    encoder.padded_rows.publish(row + 1);
  }

  slice_encoder_entropy_code_row(encoder, row);
}

}  // namespace rizid
