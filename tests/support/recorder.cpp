/*
 * Watches one encoder from two sides and joins the results into a Recording. The picture observer
 * stores each final picture under its coding number, and the output callback then fills in the
 * bytes, counting access units as they come. Both write under the mutex, as does the hand-over,
 * which also resets the count.
 */
#include "support/recorder.h"

#include <utility>

#include "loopfilter/deblock.h"
#include "loopfilter/sao_filter.h"

namespace rizid::test {
namespace {

// The encoder makes the final picture only where something predicts from it.
void finish_unreferenced_picture(const FrameContext& frame) {
  const EncoderParams& params = frame.params;
  const bool sao = params.config.sao;
  // With SAO the deblocked picture is the base that the SAO rows then work on; without it the
  // reconstruction is copied and deblocked in place in the final picture.
  copy_picture(frame.final_picture, sao ? frame.deblocked : frame.reconstruction,
               params.coded_width(), params.coded_height());
  for (int row = 0; row < params.ctu_rows(); ++row) {
    if (sao) {
      sao_filter_ctu_row(frame, row);
    } else {
      deblock_ctu_row(frame, frame.final_picture, row);
    }
  }
}

Picture cropped_final_picture(const FrameContext& frame) {
  const Window& window = frame.params.sps.conformance_window;
  // The window offsets count pairs of luma samples, hence the doubling: a coded width of 128 with
  // a right offset of 4 leaves 120.
  return {frame.final_picture.at(2 * window.left_offset, 2 * window.top_offset),
          frame.params.coded_width() - 2 * (window.left_offset + window.right_offset),
          frame.params.coded_height() - 2 * (window.top_offset + window.bottom_offset)};
}

}  // namespace

Recorder::Recorder() {
  encoder_->core().picture_observer = [this](FrameContext& frame) { add_picture(frame); };
  encoder_->SetOutputCallback(
      this, [](void* recorder, const uint8_t* data, uint32_t size, uint64_t, int32_t) {
        static_cast<Recorder*>(recorder)->add_access_unit({data, size});
      });
}

std::optional<Recording> Recorder::encode(const Settings& settings) {
  apply_settings(*encoder_, settings);
  if (encoder_->Open(0) != kResultOk) return {};
  for (int number = 0; number < settings.frames; ++number) submit(settings, number);
  encoder_->Flush();
  encoder_->Close();
  return take_recording();
}

// The content goes on beyond the visible picture, so that the encoder gets no help from a border
// that happens to look like its own padding.
Result Recorder::submit(const Settings& settings, int number) {
  uint32_t width = 0;
  uint32_t height = 0;
  encoder_->GetAlignedPictureSize(&width, &height);
  Picture picture(static_cast<int>(width), static_cast<int>(height));
  draw_content(settings.content, number, picture);
  // A scene length of 3 marks pictures 0, 3 and 6. The test for 0 has to come first, or the
  // remainder would divide by zero.
  const bool cut = settings.scene_length > 0 && number % settings.scene_length == 0;
  return encoder_->EncodeFrame(picture.samples.data(), 0, 0, number, 0, cut ? 10 : 0);
}

Recording Recorder::take_recording() {
  const std::lock_guard guard(mutex_);
  // Has to go back to 0 together with the stream, which it indexes.
  delivered_ = 0;
  return std::exchange(recording_, {});
}

void Recorder::add_picture(FrameContext& frame) {
  // Must precede the cropping below, which reads the final picture.
  if (!frame.frame->is_referenced()) finish_unreferenced_picture(frame);
  CodedPicture picture{frame.frame->display_number, frame.slice.type, frame.slice.nal_unit_type,
                       Bytes(), cropped_final_picture(frame)};

  const std::lock_guard guard(mutex_);
  Stream& stream = recording_.stream;
  const size_t index = frame.frame->coding_number;
  // A picture may arrive before one with a lower coding number; the gap holds default entries
  // until their own calls.
  if (stream.size() <= index) stream.resize(index + 1);
  // Replaces the whole entry, access unit included, so this has to happen before the bytes of the
  // picture are delivered.
  stream[index] = std::move(picture);
  gather_statistics(recording_.statistics, frame);
}

void Recorder::add_access_unit(std::span<const uint8_t> bytes) {
  const std::lock_guard guard(mutex_);
  // Relies on delivery in coding order. If the observer has not yet made the entry, `at` throws.
  recording_.stream.at(delivered_++).access_unit.assign(bytes.begin(), bytes.end());
}

}  // namespace rizid::test
