// Whatever bytes a host hands in, they are refused with a reason code, or Open fails, or the encode
// decodes exactly under them.
#include <cstdlib>
#include <iostream>
#include <memory>

#include "core/stream_import.h"
#include "fuzz/input.h"
#include "support/decoders.h"
#include "support/recorder.h"

namespace rizid::test {
namespace {

void require(bool condition, const char* promise) {
  if (condition) return;
  std::cerr << "Not so: " << promise << std::endl;
  std::abort();
}

// With the picture size that the headers ask for, so that they reach the encode.
Settings settings_for(uint8_t selector, const StreamHeaders& headers) {
  const auto sets = std::make_unique<ImportedParameterSets>();
  if (read_stream_parameter_sets(*sets, headers) != kReasonNone) return {};
  const SequenceParameterSet& sps = sets->sps;
  return fuzzed_settings(selector,
                         sps.pic_width_in_luma_samples - 2 * sps.conformance_window.right_offset,
                         sps.pic_height_in_luma_samples - 2 * sps.conformance_window.bottom_offset);
}

// Gives whether the encoder has imported them.
bool check_and_import(IMPEGVideoEncoder& encoder, StreamHeaders headers, const Settings& settings) {
  const StreamTarget target{settings.width,   settings.height,      settings.frame_rate,
                            settings.bitrate, settings.max_bitrate, 0,
                            settings.width,   settings.height};
  StreamHeaders checked = headers;
  checked.target = &target;
  const bool fits = encoder.CheckStreamParameterSets(&checked) == kResultOk;
  require(fits || checked.vps_size != kReasonNone, "a failed check gives a reason");
  if (encoder.UseStreamParameterSets(&headers)) return true;
  require(!fits && headers.vps_size == checked.vps_size, "the check foretells a refused import");
  return false;
}

void fuzz(uint8_t selector, const uint8_t* bytes, uint32_t size) {
  const StreamHeaders headers{size, bytes, size, bytes, size, bytes, nullptr};
  const Settings settings = settings_for(selector, headers);
  Recorder recorder;
  apply_settings(recorder.encoder(), settings);
  if (!check_and_import(recorder.encoder(), headers, settings)) return;

  const std::optional<Recording> recording = recorder.encode(settings);
  if (!recording) return;
  require(std::ssize(recording->stream) == settings.frames, "every picture is coded");
  const Fault fault = check_with_decoders(recording->stream);
  if (fault) std::cerr << settings << '\n' << *fault << '\n';
  require(!fault, "the encode decodes exactly");
}

}  // namespace
}  // namespace rizid::test

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) rizid::test::fuzz(data[0], data + 1, static_cast<uint32_t>(size - 1));
  return 0;
}
