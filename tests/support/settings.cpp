/*
 * Carries a Settings over to an encoder through its setters and numbered parameters, and prints
 * one as text. Block sizes take a detour through the smallest minima, because the encoder checks
 * each size against those it already holds.
 */
#include "support/settings.h"

#include <ostream>

namespace rizid::test {
namespace {

// The size of T goes along with the value, so callers name T explicitly instead of letting a bool
// or an int decide it.
template <class T>
void set_parameter(IMPEGVideoEncoder& encoder, ParameterId id, T value) {
  encoder.SetParameter(id, &value, sizeof value);
}

// The minima go out of the way first, since a maximum below its minimum is ignored.
void set_block_sizes(IMPEGVideoEncoder& encoder, const Settings::Sizes& sizes) {
  // After an encode with a minimum CU of 32, a CTU size of 16 would be ignored; with the minimum
  // at 8 it is accepted, and the wanted minimum can follow.
  set_parameter<int32_t>(encoder, kParameterMinCuSize, 8);
  set_parameter<int32_t>(encoder, kParameterCtuSize, sizes.ctu);
  set_parameter<int32_t>(encoder, kParameterMinCuSize, sizes.min_cu);
  // The same detour for TUs: 4 first, then the maximum, then the real minimum.
  set_parameter<uint32_t>(encoder, kParameterMinTuSize, 4);
  set_parameter<uint32_t>(encoder, kParameterMaxTuSize, sizes.max_tu);
  set_parameter<uint32_t>(encoder, kParameterMinTuSize, sizes.min_tu);
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Settings& s) {
  const auto on = [](bool flag) { return flag ? "on" : "off"; };
  out << s.frames << " pictures of " << s.width << " x " << s.height << " at " << s.frame_rate
      << "/s: " << s.content << "\n";
  out << "GOP " << s.gop << ", pyramid " << on(s.pyramid) << ", IDR interval " << s.idr_interval
      << ", scene length " << s.scene_length << "\n";
  out << "QP " << s.qp.i << "/" << s.qp.p << "/" << s.qp.b << ", bit rate " << s.bitrate
      << ", maximum " << s.max_bitrate << "\n";
  out << (s.fast ? "fast" : "normal") << " mode, " << s.threads << " threads, wavefront "
      << on(s.wavefront) << ", deblocking " << on(s.deblocking) << ", SAO " << on(s.sao)
      << ", scaling lists " << on(s.scaling_lists) << ", AMP " << on(s.amp) << ", all planes "
      << on(s.all_planes) << "\n";
  // A uint8_t would print as a character, level_idc 93 as a bracket, hence the conversion to int.
  // The text ends without a newline.
  return out << "CU " << s.sizes.min_cu << " to " << s.sizes.ctu << ", TU " << s.sizes.min_tu
             << " to " << s.sizes.max_tu << ", level_idc " << int{s.level_idc} << ", aspect ratio "
             << s.aspect_ratio << ", interlaced " << on(s.interlaced);
}

void apply_settings(IMPEGVideoEncoder& encoder, const Settings& settings) {
  encoder.SetPictureSize(settings.width, settings.height);
  encoder.SetGopPattern(settings.gop.c_str());
  encoder.SetBPyramid(settings.pyramid);
  encoder.SetIdrInterval(settings.idr_interval);
  // The scene length does double duty: above 0 it turns on the adaptive GOP here, and
  // Recorder::submit uses it to place the cuts.
  encoder.SetAdaptiveGop(settings.scene_length > 0);
  encoder.SetConstantQp(settings.qp.i, settings.qp.p, settings.qp.b);
  encoder.SetBitrate(settings.bitrate);
  encoder.SetMaxBitrate(settings.max_bitrate, 0);
  encoder.SetFrameRate(settings.frame_rate);
  encoder.SetSpeedLevel(settings.fast ? 0 : 6);
  encoder.SetThreadCount(settings.threads);
  encoder.SetWpp(settings.wavefront);
  encoder.SetDeblocking(settings.deblocking);
  encoder.SetSao(settings.sao);
  encoder.SetScalingLists(settings.scaling_lists);
  // The bool becomes a whole byte of 0 or 1, which is the size passed on.
  set_parameter<uint8_t>(encoder, kParameterAmp, settings.amp);
  set_parameter<uint8_t>(encoder, kParameterAllSubpelPlanes, settings.all_planes);
  set_block_sizes(encoder, settings.sizes);
  // False selects the main tier.
  encoder.SetProfileLevelTier(pack_level_and_tier(settings.level_idc, false));
  encoder.SetDisplayAspectRatio(settings.aspect_ratio);
  encoder.SetInterlaced(settings.interlaced);
}

}  // namespace rizid::test
