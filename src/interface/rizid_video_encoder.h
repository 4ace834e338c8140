/*
 * Implements the public encoder interface in one final class that holds the encoder core by value,
 * next to the group-of-pictures settings, the speed level, the picture type decider and the
 * profiling report. The working methods are only declared here. The bodies given inline belong to
 * the reserved slots, which answer from their argument or through three static stubs and touch no
 * member, so their answers do not depend on whether Open has run. Inside the class config()
 * reaches the settings in the core, and outside it core() exposes the same object.
 */
#pragma once

#include <cstdint>

#include "core/encoder_core.h"
#include "interface/frame_type.h"
#include "interface/profiling_report.h"
#include "rizid/rizid.h"

namespace rizid {

// The object behind the factory. The public header describes its methods.
class RIZIDVideoEncoder final : public IMPEGVideoEncoder {
 public:
  RIZIDVideoEncoder();
  ~RIZIDVideoEncoder();

  // Hands out the core itself, not a copy: changes made through the reference act on this encoder,
  // and the reference must not outlive it.
  EncoderCore& core() { return core_; }

  // Life cycle
  void Destroy(uint32_t flags) override;
  Result Open(uint32_t unused) override;
  Result EncodeFrame(const uint8_t* picture, uint64_t unused1, uint64_t unused2,
                     uint64_t user_value, uint64_t unused3, int32_t scene_score) override;
  void Flush() override;
  void Close() override;
  void SetOutputCallback(void* context, OutputCallback callback) override;
  int64_t GetFramesDelivered(int64_t* count) override;

  // The source
  Result SetPictureSize(uint32_t width, uint32_t height) override;
  Result GetAlignedPictureSize(uint32_t* width, uint32_t* height) override;
  void SetFrameRate(float frame_rate) override;
  float SetDisplayAspectRatio(float ratio) override;
  int32_t SetInterlaced(int32_t interlaced) override;

  // Picture types
  int32_t SetGopPattern(const char* pattern) override;
  Result GetGopPattern(char* pattern) override;
  void SetIdrInterval(int32_t milliseconds) override;
  void SetAdaptiveGop(uint8_t enabled) override;
  void SetBPyramid(uint8_t enabled) override;

  // Rate and coding tools
  uint32_t SetBitrate(uint32_t bitrate) override;
  void SetMaxBitrate(uint32_t max_bitrate, uint32_t unused) override;
  void SetConstantQp(int32_t i_qp, int32_t p_qp, int32_t b_qp) override;
  void SetProfileLevelTier(uint32_t packed) override;
  void SetSpeedLevel(int32_t level) override;
  int32_t GetSpeedLevel() override;
  void SetDeblocking(uint32_t enabled) override;
  void SetSao(uint8_t enabled) override;
  void SetScalingLists(uint8_t enabled) override;
  int32_t IsParameterSupported(uint32_t id) override;
  int32_t IsParameterSettable(uint32_t id) override;
  int32_t SetParameter(uint32_t id, const void* data, uint32_t size) override;

  // Threads
  void SetWpp(uint8_t enabled) override;
  int32_t SetThreadCount(int32_t count) override;
  Result SetThreadCountForMemory(uint32_t limit_mb, int32_t width, int32_t height, int32_t zero1,
                                 uint8_t zero2, int32_t* estimate_mb) override;
  Result GetThreadCount(uint32_t* count) override;

  // Continuing a stream
  Result CheckStreamParameterSets(StreamHeaders* headers) override;
  int32_t UseStreamParameterSets(StreamHeaders* headers) override;
  Result GetReferenceListCount(uint32_t* count) override;

  // Slots without an effect
  uint32_t SetReserved26(int32_t value) override { return value < 0 ? 0u - value : value; }
  void SetReserved27(uint32_t) override {}
  // Gives 1 for 0 to 5 and 0 for larger values. The parameter is unsigned, so a caller's -1
  // arrives as 4294967295 and gets 0.
  int32_t SetReserved38(uint32_t value) override { return value <= 5; }
  void SetReserved51(uint8_t) override {}
  // From here to Reserved64 the slots report success although nothing happens, so a caller cannot
  // tell from the result that the call had no effect.
  Result Reserved6() override { return ReturnZeroStub(); }
  Result Reserved9() override { return ReturnZeroStub(); }
  Result Reserved10() override { return ReturnZeroStub(); }
  Result Reserved11() override { return ReturnZeroStub(); }
  Result Reserved19() override { return ReturnZeroStub(); }
  Result Reserved23() override { return ReturnZeroStub(); }
  Result Reserved48() override { return ReturnZeroStub(); }
  Result Reserved49() override { return ReturnZeroStub(); }
  Result Reserved50() override { return ReturnZeroStub(); }
  Result Reserved64() override { return ReturnZeroStub(); }
  // These two report failure instead, so a caller that checks results must expect kResultFail in
  // every state of the encoder.
  Result Reserved47() override { return ReturnFailStub(); }
  Result Reserved55() override { return ReturnFailStub(); }
  void Reserved28() override { NoOpStub(); }
  void Reserved29() override { NoOpStub(); }
  void Reserved31() override { NoOpStub(); }
  void Reserved33() override { NoOpStub(); }
  void Reserved34() override { NoOpStub(); }
  void Reserved35() override { NoOpStub(); }
  void Reserved36() override { NoOpStub(); }
  void Reserved39() override { NoOpStub(); }
  void Reserved57() override { NoOpStub(); }
  void Reserved58() override { NoOpStub(); }
  void Reserved59() override { NoOpStub(); }
  void Reserved60() override { NoOpStub(); }
  void Reserved61() override { NoOpStub(); }

 private:
  static Result ReturnZeroStub() { return kResultOk; }
  static Result ReturnFailStub() { return kResultFail; }
  static void NoOpStub() {}

  // Refers to the same object as core().config, so a write through either is seen through both.
  EncoderConfig& config() { return core_.config; }

  // Members are built in this order and destroyed in reverse, so the core exists before the
  // decider and the report are built and is still there when they are destroyed.
  EncoderCore core_;
  GopSettings gop_;
  bool adaptive_gop_ = false;
  int32_t speed_level_ = 0;
  FrameTypeDecider frame_types_;
  ProfilingReport profiling_;
};

}  // namespace rizid
