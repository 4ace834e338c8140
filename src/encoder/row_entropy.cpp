#include "encoder/row_entropy.h"

#include "cabac/ctu_syntax.h"
#include "cabac/engine.h"
#include "cabac/sao_syntax.h"

namespace rizid {
namespace {

void slice_encoder_start_row_writer(SliceEncoder& encoder, BitstreamBuffer& substream, int row) {
  const SliceState& slice = encoder.frame.slice;
  CabacCoder& writer = encoder.rows[row].writer;
  const RowStart start = row_start(encoder.params, row);
  if (start == RowStart::kContinued) {
    writer = encoder.rows[row - 1].writer;
    return;
  }
  if (start == RowStart::kFresh) {
    cabac_init_contexts(writer, slice.type, slice.qp);
  } else {
    encoder.handed_over_rows.wait_until(row);
  }
  cabac_start_writer(writer, substream.data.get(), slice.qp);
  substream.length = 0;
}

// The engine writes without looking, so the room for the worst CTU is made beforehand.
void make_room_for_ctu(SliceEncoder& encoder, CabacCoder& writer, BitstreamBuffer& substream) {
  try {
    substream.make_room(cabac_max_ctu_bytes(writer, encoder.params.ctu_size()));
    writer.buffer_start = substream.data.get();
    writer.write_pos = writer.buffer_start + substream.length;
  } catch (const char*) {
    // The picture is lost, but other rows wait for this one: carry on over the bytes so far.
    encoder.substream_lost = true;
    cabac_start_writer(writer, substream.data.get(), writer.last_qp);
  }
}

// Returns the CTU's bits, emulation prevention not counted.
int slice_encoder_entropy_code_ctu(const FrameContext& frame, CabacCoder& writer, int col,
                                   int row) {
  const EncoderParams& params = frame.params;
  const CtuRecord& ctu = frame.ctu(col, row);
  const SliceRows slice_rows = params.slices[params.slice_of_row(row)];
  const int64_t bits_before = cabac_bits_written(writer);

  if (frame.slice.flags.sao()) {
    encode_sao(writer, ctu.sao, frame.slice.flags, col > 0, row > slice_rows.first);
  }
  encode_coding_quadtree(writer, {params, frame.slice, ctu});

  const bool ends_row = col + 1 == params.ctu_cols();
  const bool ends_slice = ends_row && row + 1 == slice_rows.end;
  if (!ends_slice) cabac_encode_terminate_0(writer);  // end_of_slice_segment_flag
  if (!ends_slice && ends_row && params.config.wavefront) {
    cabac_encode_terminate_1_flush(writer);  // end_of_subset_one_bit
  }
  const auto bits = static_cast<int>(cabac_bits_written(writer) - bits_before);
  if (ends_slice) cabac_encode_terminate_1_flush(writer);
  return bits;
}

}  // namespace

void slice_encoder_entropy_code_row(SliceEncoder& encoder, int row) {
  const EncoderParams& params = encoder.params;
  BitstreamBuffer& substream = encoder.substreams[params.config.wavefront ? row : 0];
  CabacCoder& writer = encoder.rows[row].writer;
  slice_encoder_start_row_writer(encoder, substream, row);

  for (int col = 0; col < params.ctu_cols(); ++col) {
    make_room_for_ctu(encoder, writer, substream);
    const int bits = slice_encoder_entropy_code_ctu(encoder.frame, writer, col, row);
    substream.length = writer.write_pos - writer.buffer_start;

    if (encoder.rate_control.enabled) {
      rate_control_update_row(encoder.rate_control, encoder.frame, col, row, bits);
    }
    // The contexts go down before the publication that the row below waits for, which makes them
    // visible to it.
    if (hands_contexts_down(params, col, row)) {
      encoder.rows[row + 1].writer.contexts = writer.contexts;
      encoder.handed_over_rows.publish(row + 1);
    }
  }
}

}  // namespace rizid
