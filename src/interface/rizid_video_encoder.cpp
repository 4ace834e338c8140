/*
 * Adapts the host's calls to the core encoder. Setters store into the configuration, the GOP
 * settings or the core; Open starts an encode from them, EncodeFrame picks a type for each picture
 * and submits it, and Close ends the encode and writes the profiling report. The GOP pattern and
 * IDR interval are also read again for each picture, whereas the adaptive switch and the longest B
 * run are fixed at Open.
 */
#include "interface/rizid_video_encoder.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/thread_count.h"
#include "interface/parameters.h"
#include "platform/sync.h"

namespace rizid {
namespace {

// SetProfileLevelTier stores the host's level byte unconverted, so both names for the automatic
// level must have the same value.
static_assert(kLevelAuto == kDeriveLevel);

constexpr Result result_of(bool success) { return success ? kResultOk : kResultFail; }

template <class T, class Value>
void give(T* out, Value value) {
  if (out) *out = static_cast<T>(value);
}

}  // namespace

RIZIDVideoEncoder::RIZIDVideoEncoder() = default;

// Ends a running encode, report included, while the members it uses still exist.
RIZIDVideoEncoder::~RIZIDVideoEncoder() { Close(); }

// ---- Life cycle ----

void RIZIDVideoEncoder::Destroy(uint32_t flags) {
  // The destructor is called by hand so that the host can keep the storage: without kFreeMemory
  // the object ends but its memory stays allocated. Nothing may use the object afterwards.
  void* const memory = this;
  this->~RIZIDVideoEncoder();
  if (flags & kFreeMemory) ::operator delete(memory);
}

Result RIZIDVideoEncoder::Open(uint32_t) {
  // Opening again first ends the encode that is still running.
  Close();
  const GopPattern& pattern = gop_.pattern();
  core_set_gop_pattern(core_, pattern);
  if (!core_open(core_, pattern.intra_only() && !adaptive_gop_)) return kResultFail;
  // The assignment also sets the counters back to zero, which makes the first picture an IDR. A
  // decoded picture buffer of one picture has no room for a reference, so such an encode must stay
  // intra.
  frame_types_ = {.adaptive = adaptive_gop_,
                  .longest_b_run = pattern.longest_b_run(),
                  .intra_only = core_.pipeline->params->sps.ordering.max_dec_pic_buffering == 1};
  profiling_begin(profiling_);
  return kResultOk;
}

Result RIZIDVideoEncoder::EncodeFrame(const uint8_t* picture, uint64_t, uint64_t,
                                      uint64_t user_value, uint64_t, int32_t scene_score) {
  // Checked before the type is decided, because deciding counts the picture: a refused one must
  // not shift the pattern.
  if (!picture || !core_accepts_frames(core_)) return kResultFail;
  const FrameType frame = decide_frame_type(frame_types_, gop_, config().frame_rate, scene_score);
  core_submit_frame(core_, picture, frame.type, frame.idr, user_value);
  return kResultOk;
}

void RIZIDVideoEncoder::Flush() { core_flush(core_); }

// core_close runs first, as an argument, so the report gets the times that it returns.
void RIZIDVideoEncoder::Close() { profiling_end(profiling_, core_close(core_)); }

void RIZIDVideoEncoder::SetOutputCallback(void* context, OutputCallback callback) {
  core_set_output_callback(core_, context, callback);
}

int64_t RIZIDVideoEncoder::GetFramesDelivered(int64_t* count) {
  const int64_t delivered = core_.sink.frames_delivered;
  give(count, delivered);
  return delivered;
}

// ---- The source ----

Result RIZIDVideoEncoder::SetPictureSize(uint32_t width, uint32_t height) {
  // Far more than Open accepts, yet safe to round up.
  constexpr uint32_t kCeiling = 1 << 30;
  // Limited before the cast: 0xFFFFFFFF becomes 1 << 30 instead of a negative int.
  config().width = static_cast<int>(std::min(width, kCeiling));
  config().height = static_cast<int>(std::min(height, kCeiling));
  return kResultOk;
}

Result RIZIDVideoEncoder::GetAlignedPictureSize(uint32_t* width, uint32_t* height) {
  // While a pipeline exists, its own configuration answers; otherwise the current settings do.
  const EncoderConfig& in_force = core_.pipeline ? core_.pipeline->params->config : config();
  give(width, in_force.aligned_width());
  give(height, in_force.aligned_height());
  return kResultOk;
}

void RIZIDVideoEncoder::SetFrameRate(float frame_rate) {
  // NaN, infinities, zero and negative rates are ignored, and the previous rate stays.
  if (std::isfinite(frame_rate) && frame_rate > 0) config().frame_rate = frame_rate;
}

float RIZIDVideoEncoder::SetDisplayAspectRatio(float ratio) {
  return config().display_aspect_ratio = ratio;
}

int32_t RIZIDVideoEncoder::SetInterlaced(int32_t interlaced) {
  config().interlaced = interlaced != 0;
  return 1;
}

// ---- Picture types ----

int32_t RIZIDVideoEncoder::SetGopPattern(const char* pattern) {
  if (!pattern) return 0;
  size_t length = 0;
  while (length < kGopPatternCapacity && pattern[length] != '\0') ++length;
  // The scan stops at the capacity, so a string without a terminator is not read beyond it. A
  // pattern that does not parse leaves the accepted one in force.
  const std::optional<GopPattern> parsed = GopPattern::parse({pattern, length});
  if (parsed) gop_.accepted_pattern = parsed;
  return parsed.has_value();
}

Result RIZIDVideoEncoder::GetGopPattern(char* pattern) {
  // Gives an empty string until a pattern has been accepted, although the default is then in use.
  const std::string_view text = gop_.accepted_pattern ? gop_.accepted_pattern->text() : "";
  // The buffer must hold the text and its terminator, which goes where the copy ended.
  if (pattern) *std::copy(text.begin(), text.end(), pattern) = '\0';
  return kResultOk;
}

void RIZIDVideoEncoder::SetIdrInterval(int32_t milliseconds) {
  gop_.idr_interval_ms = milliseconds;
}

// Takes effect at the next Open, when the decider gets its copy.
void RIZIDVideoEncoder::SetAdaptiveGop(uint8_t enabled) { adaptive_gop_ = enabled != 0; }

void RIZIDVideoEncoder::SetBPyramid(uint8_t enabled) { config().b_pyramid = enabled != 0; }

// ---- Rate and coding tools ----

uint32_t RIZIDVideoEncoder::SetBitrate(uint32_t bitrate) { return config().bitrate = bitrate; }

void RIZIDVideoEncoder::SetMaxBitrate(uint32_t max_bitrate, uint32_t) {
  config().max_bitrate = max_bitrate;
}

void RIZIDVideoEncoder::SetConstantQp(int32_t i_qp, int32_t p_qp, int32_t b_qp) {
  PerSliceType<int>& qp = config().constant_qp;
  // Out-of-range values are clamped, not refused: -5 becomes 0.
  qp[SliceType::kI] = std::clamp(i_qp, 0, kMaxQp);
  qp[SliceType::kP] = std::clamp(p_qp, 0, kMaxQp);
  qp[SliceType::kB] = std::clamp(b_qp, 0, kMaxQp);
}

void RIZIDVideoEncoder::SetProfileLevelTier(uint32_t packed) {
  // One byte each, from the lowest: tier, level, aspect ratio switch. 0x015D01 means high tier,
  // level_idc 93 and an aspect ratio that is required.
  config().high_tier = (packed & 0xFF) != 0;
  config().level_idc = packed >> 8 & 0xFF;
  config().aspect_ratio_required = (packed >> 16 & 0xFF) != 0;
}

void RIZIDVideoEncoder::SetSpeedLevel(int32_t level) {
  // Kept as given for GetSpeedLevel; the configuration just learns whether it is below 6.
  speed_level_ = level;
  config().fast_mode = level < 6;
}

int32_t RIZIDVideoEncoder::GetSpeedLevel() { return speed_level_; }

void RIZIDVideoEncoder::SetDeblocking(uint32_t enabled) {
  config().deblocking_disabled = enabled == 0;
}

void RIZIDVideoEncoder::SetSao(uint8_t enabled) { config().sao = enabled != 0; }

void RIZIDVideoEncoder::SetScalingLists(uint8_t enabled) { config().scaling_lists = enabled != 0; }

int32_t RIZIDVideoEncoder::IsParameterSupported(uint32_t id) { return is_parameter_supported(id); }

int32_t RIZIDVideoEncoder::IsParameterSettable(uint32_t id) { return is_parameter_settable(id); }

int32_t RIZIDVideoEncoder::SetParameter(uint32_t id, const void* data, uint32_t size) {
  return apply_parameter(config(), id, data, size);
}

// ---- Threads ----

void RIZIDVideoEncoder::SetWpp(uint8_t enabled) { config().wavefront = enabled != 0; }

int32_t RIZIDVideoEncoder::SetThreadCount(int32_t count) {
  return core_set_thread_count(core_, count);
}

Result RIZIDVideoEncoder::SetThreadCountForMemory(uint32_t limit_mb, int32_t width, int32_t height,
                                                  int32_t zero1, uint8_t zero2,
                                                  int32_t* estimate_mb) {
  // The two zero arguments must be zero, or the call ends before it changes anything.
  if (zero1 != 0 || zero2 != 0) return kResultNotImplemented;
  if (width <= 0 || height <= 0) return kResultFail;
  const MemoryFit fit =
      fit_thread_count_to_memory(limit_mb, width, height, config().wavefront, processor_count());
  give(estimate_mb, fit.estimate_mb);
  // The count is set and the estimate given even if nothing fits. That result then takes
  // precedence over a refused count.
  const bool accepted = core_set_thread_count(core_, fit.thread_count);
  return fit.fits ? result_of(accepted) : kResultNothingFits;
}

Result RIZIDVideoEncoder::GetThreadCount(uint32_t* count) {
  give(count, config().thread_count);
  return kResultOk;
}

// ---- Continuing a stream ----

Result RIZIDVideoEncoder::CheckStreamParameterSets(StreamHeaders* headers) {
  return result_of(headers && core_check_stream_parameter_sets(core_, *headers));
}

int32_t RIZIDVideoEncoder::UseStreamParameterSets(StreamHeaders* headers) {
  // Null headers give 0 without reaching the core.
  return headers && core_use_stream_parameter_sets(core_, *headers);
}

Result RIZIDVideoEncoder::GetReferenceListCount(uint32_t* count) {
  // An imported PPS gives both lists a default length too: the syntax cannot code a length of 0.
  give(count, 2);
  return kResultOk;
}

}  // namespace rizid
