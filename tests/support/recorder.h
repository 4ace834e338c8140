// Encodes through the public interface while watching from the inside.
#pragma once

#include <memory>
#include <mutex>
#include <optional>

#include "interface/rizid_video_encoder.h"
#include "support/settings.h"
#include "support/statistics.h"
#include "support/stream.h"

namespace rizid::test {

struct Recording {
  Stream stream;
  Statistics statistics;
};

// An encoder whose access units and final pictures are kept.
class Recorder {
 public:
  Recorder();

  IMPEGVideoEncoder& encoder() { return *encoder_; }

  // Applies the settings, opens, submits every picture, flushes and closes. Empty when Open fails.
  std::optional<Recording> encode(const Settings& settings);

  // For those who drive `encoder()` themselves: submits picture `number` of the settings' content,
  // and, once the encoder is flushed or closed, hands over what it has coded since it was opened.
  Result submit(const Settings& settings, int number);
  Recording take_recording();

 private:
  void add_picture(FrameContext& frame);
  void add_access_unit(std::span<const uint8_t> bytes);

  std::mutex mutex_;
  Recording recording_;
  size_t delivered_ = 0;
  // Last, so that its threads end before the rest goes.
  std::unique_ptr<RIZIDVideoEncoder, EncoderDeleter> encoder_{new RIZIDVideoEncoder};
};

}  // namespace rizid::test
