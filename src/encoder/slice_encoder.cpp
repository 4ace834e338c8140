/*
 * Codes a picture slice by slice on the calling thread. slice_encoder_setup_frame clears what the
 * last picture left in the progress counters, so it has to run before the first slice.
 * slice_encoder_encode_slice then analyses rows one ahead of those it finishes, and leaves a row
 * of the next slice already analysed. slice_encoder_finish_slice joins the substreams into a NAL
 * unit.
 */
#include "encoder/slice_encoder.h"

#include "bitstream/slice_header.h"
#include "cabac/engine.h"
#include "encoder/ctu_row.h"

namespace rizid {
namespace {

SliceFlags slice_flags(const EncoderParams& params) {
  const PictureParameterSet& pps = params.pps;
  return {.deblocking_override = pps.deblocking_filter_override_enabled_flag,
          .deblocking_disabled = pps.pps_deblocking_filter_disabled_flag,
          .sao_luma = params.config.sao,
          .sao_chroma = params.config.sao,
          .beta_offset_div2 = pps.pps_beta_offset_div2,
          .tc_offset_div2 = pps.pps_tc_offset_div2,
          .loop_filter_across_slices = pps.pps_loop_filter_across_slices_enabled_flag};
}

}  // namespace

SliceEncoder::SliceEncoder(FrameContext& frame_context, RateControl& controller)
    : frame(frame_context),
      params(frame_context.params),
      rate_control(controller),
      rows(params.ctu_rows()),
      sao_statistics(params.config.sao ? params.ctu_count() : 0),
      substreams(params.config.wavefront ? params.ctu_rows() : 1) {
  // A byte per luma sample holds all but noise at low QPs, for which a substream grows.
  const size_t ctus = params.ctu_count() / (substreams.size() * params.slice_count);
  // With 64x64 CTUs, a 30x17 picture in one slice has 510 CTUs. Wavefront coding splits them over
  // 17 substreams, so each gets 30 * 64 * 64 = 122880 bytes, plus room for one worst CTU.
  const size_t usual = ctus * params.ctu_size() * params.ctu_size();
  for (BitstreamBuffer& substream : substreams) {
    substream = BitstreamBuffer(usual + cabac_max_ctu_bytes(CabacCoder{}, params.ctu_size()));
  }
}

void slice_encoder_setup_frame(SliceEncoder& encoder) {
  FrameContext& frame = encoder.frame;
  frame.slice.flags = slice_flags(encoder.params);
  for (CtuRecord& ctu : frame.ctus) {
    // Motion is addressed in steps of 4 samples: a CTU at (128, 64) starts at entry (32, 16).
    ctu.motion = frame.picture->motion().at(ctu.origin.x / 4, ctu.origin.y / 4);
  }
  // Counts left from the last picture would let waiting rows through too early.
  for (CtuRowState& row : encoder.rows) row.analysed_ctus.reset();
  encoder.deblocked_rows.reset();
  encoder.filtered_rows.reset();
  encoder.copied_rows.reset();
  encoder.padded_rows.reset();
  encoder.handed_over_rows.reset();
}

int64_t slice_encoder_encode_slice(SliceEncoder& encoder, RowWorkspace& workspace, int slice,
                                   OutputBitstream& output) {
  const auto analyze = [&](int row) {
    slice_encoder_wait_reference_rows(encoder, row);
    slice_encoder_analyze_ctu_row(encoder, workspace, row);
  };
  // A row's samples, and so its SAO parameters, depend on the deblocking of the row below. The
  // analysis therefore stays a row ahead, even when that row belongs to the next slice.
  const SliceRows rows = encoder.params.slices[slice];
  // With slices of rows 0-1 and 2-3, slice 0 analyses 0, 1 and 2 and finishes 0 and 1; slice 1
  // then analyses just row 3.
  if (slice == 0) analyze(0);
  for (int row = rows.first; row < rows.end; ++row) {
    if (row + 1 < encoder.params.ctu_rows()) analyze(row + 1);
    slice_encoder_finish_ctu_row(encoder, workspace, row);
  }
  return slice_encoder_finish_slice(encoder, output, slice);
}

int64_t slice_encoder_finish_slice(SliceEncoder& encoder, OutputBitstream& output, int slice) {
  if (encoder.substream_lost) report_alloc_failure("get_mem1Dnew");
  // Has to come before the next slice is coded: without wavefront coding, that slice starts again
  // at the front of the same substream.
  write_slice_nal_unit(output, encoder.params, encoder.frame.slice, slice, encoder.substreams);
  int64_t bytes = 0;
  for (const BitstreamBuffer& substream : encoder.substreams) bytes += substream.length;
  return 8 * bytes;
}

}  // namespace rizid
