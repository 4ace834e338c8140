/*
 * Turns the parsed options and the format of the input into an open encoder. open_encoder creates
 * it, has one helper after another pass on a group of settings, lets match_stream adjust it when
 * there is a stream to match, and opens it last. The helpers share nothing but the encoder they
 * are handed. A refused GOP pattern or a failed open ends in a std::runtime_error, a failed
 * creation in std::bad_alloc.
 */
#include "encoder_setup.h"

#include <new>
#include <stdexcept>
#include <string>

#include "stream_match.h"

namespace rizid::host {
namespace {

// The size passed on is that of T, so the type of the option counts as well as its value.
template <class T>
void set_parameter(IMPEGVideoEncoder& encoder, ParameterId id, const T& value) {
  encoder.SetParameter(id, &value, sizeof value);
}

void set_format(IMPEGVideoEncoder& encoder, const VideoFormat& format) {
  encoder.SetPictureSize(format.size.width, format.size.height);
  encoder.SetFrameRate(static_cast<float>(format.frame_rate.value()));
  encoder.SetInterlaced(format.interlaced);
}

// Quantizers and bit rates are both handed over, whichever is in use. A bitrate of 0 means
// constant QP, as level_to_set reads it too.
void set_rate(IMPEGVideoEncoder& encoder, const Options& options) {
  encoder.SetConstantQp(options.i_qp, options.p_qp, options.b_qp);
  encoder.SetBitrate(options.bitrate);
  encoder.SetMaxBitrate(options.max_bitrate, 0);
}

void set_gop(IMPEGVideoEncoder& encoder, const Options& options) {
  // Checked here so that the user learns which option is wrong, which the general message for a
  // failed open could not tell.
  if (!encoder.SetGopPattern(options.gop_pattern.c_str())) {
    throw std::runtime_error("--gop takes 1 to 399 of the letters I, P and B, one of them an I");
  }
  encoder.SetIdrInterval(options.idr_interval_ms);
  encoder.SetBPyramid(options.b_pyramid);
}

void set_speed(IMPEGVideoEncoder& encoder, const Options& options) {
  encoder.SetSpeedLevel(options.speed_level);
  encoder.SetThreadCount(options.threads);
  encoder.SetWpp(options.wavefront);
}

void set_tools(IMPEGVideoEncoder& encoder, const Options& options) {
  encoder.SetSao(options.sao);
  encoder.SetDeblocking(options.deblocking);
  encoder.SetScalingLists(options.scaling_lists);
  set_parameter(encoder, kParameterCtuSize, options.ctu_size);
  set_parameter(encoder, kParameterMinCuSize, options.min_cu_size);
  set_parameter(encoder, kParameterMaxTuSize, options.max_tu_size);
  set_parameter(encoder, kParameterMinTuSize, options.min_tu_size);
}

// 64:27 would squeeze a 1920 x 800 film by one percent. Players assume square samples when a stream
// says nothing.
bool is_better_left_unsaid(const VideoFormat& format) {
  // 1920 / 800 is 2.4, while 64 / 27 is about 2.37.
  return format.sample_aspect.value() == 1 && format.counts_as_64_to_27();
}

void set_display(IMPEGVideoEncoder& encoder, const VideoFormat& format, ColourOptions colour) {
  constexpr uint32_t kUnspecifiedVideoFormat = 5;
  // `colour` is a copy, so the caller's options stay as they were. Full range holds if either the
  // options or the input ask for it.
  colour.full_range |= format.full_range;
  // This only decides whether the aspect ratio is worth sending for its own sake; a given colour
  // sends it regardless.
  const bool has_aspect = format.sample_aspect.is_known() && !is_better_left_unsaid(format);
  // The colour description reaches the stream only along with an aspect ratio.
  if (has_aspect || colour.is_given()) {
    encoder.SetDisplayAspectRatio(static_cast<float>(format.display_aspect()));
  }
  // Sent in every case: without a given colour, `enabled` is false whatever the other fields hold.
  set_parameter(encoder, kParameterVideoSignalType,
                VideoSignalTypeParameter{.enabled = colour.is_given(),
                                         .video_signal_type_present_flag = true,
                                         .video_format = kUnspecifiedVideoFormat,
                                         .video_full_range_flag = colour.full_range,
                                         .colour_description_present_flag = true,
                                         .colour_primaries = colour.primaries,
                                         .transfer_characteristics = colour.transfer,
                                         .matrix_coeffs = colour.matrix});
}

// Without a bit rate, kLevelAuto would demand the highest level of a stream to match. Any other
// value leaves that stream's level unquestioned.
uint8_t level_to_set(const Options& options) {
  const bool is_matching_at_constant_qp = !options.match.empty() && options.bitrate == 0;
  return is_matching_at_constant_qp ? 0 : options.level_idc;
}

// The result of Open is not passed in, so the message lists the possible causes. The one about
// matched headers appears only when there is a stream to match.
std::string explain_failed_open(const Options& options, Size size) {
  const std::string pictures =
      "pictures of " + std::to_string(size.width) + " x " + std::to_string(size.height);
  return "the encoder does not open: " + pictures + " are too large, " +
         (options.match.empty() ? "" : "the matched headers cannot carry this --gop, ") +
         "or its threads cannot start";
}

}  // namespace

EncoderPtr open_encoder(const Options& options, const VideoFormat& format) {
  EncoderPtr encoder(DidaviDEDORIZurodar());
  if (!encoder) throw std::bad_alloc();

  set_format(*encoder, format);
  set_rate(*encoder, options);
  set_gop(*encoder, options);
  set_speed(*encoder, options);
  set_tools(*encoder, options);
  set_display(*encoder, format, options.colour);
  encoder->SetProfileLevelTier(pack_level_and_tier(level_to_set(options), options.high_tier));
  // Runs after all the setters, so it finds the user's settings in place, and before Open.
  if (!options.match.empty()) match_stream(*encoder, options, format);

  // Any other result throws, so a caller that gets an encoder back can use it without checking.
  if (encoder->Open(0) != kResultOk) {
    throw std::runtime_error(explain_failed_open(options, format.size));
  }
  return encoder;
}

}  // namespace rizid::host
