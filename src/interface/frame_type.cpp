/*
 * Chooses I, P or B and the IDR flag for each picture, from the GOP pattern or, in adaptive mode,
 * from the scene score and the distance to the last IDR. The choice just reads the decider;
 * decide_frame_type then advances its counters, so it must be called once per submitted picture.
 */
#include "interface/frame_type.h"

#include <cmath>

namespace rizid {
namespace {

SliceType adaptive_type(const FrameTypeDecider& decider, const GopSettings& gop, int32_t score) {
  constexpr int kLongestGop = 250;
  const int shortest_gop = gop.accepted_pattern ? gop.accepted_pattern->length() : 0;
  const int cut_score = decider.frames_submitted < 124 ? 7 : 3;
  const int64_t distance = decider.frames_submitted - decider.last_idr;
  if ((score >= cut_score && distance + 1 >= shortest_gop) || distance + 1 == kLongestGop) {
    return SliceType::kI;
  }
  // With a longest B run of 2, distances 1 and 2 give B and distance 3 gives P.
  return distance % (gop.pattern().longest_b_run() + 1) == 0 ? SliceType::kP : SliceType::kB;
}

// Whether waiting one more pattern length would exceed the IDR interval.
bool idr_is_due(const FrameTypeDecider& decider, const GopSettings& gop, float frame_rate) {
  const float limit = std::trunc(float(gop.idr_interval_ms) * frame_rate / 1000.0f);
  return double(decider.frames_submitted - decider.last_idr + gop.pattern().length()) > limit;
}

FrameType choose(const FrameTypeDecider& decider, const GopSettings& gop, float frame_rate,
                 int32_t scene_score) {
  if (decider.frames_submitted == 0) return {SliceType::kI, true};
  const SliceType wanted = decider.adaptive ? adaptive_type(decider, gop, scene_score)
                                            : gop.pattern().type_at(decider.frames_submitted);
  if (wanted == SliceType::kI || decider.intra_only) {
    return {SliceType::kI, decider.adaptive || idr_is_due(decider, gop, frame_rate)};
  }
  return {decider.b_run < decider.longest_b_run ? wanted : SliceType::kP, false};
}

}  // namespace

FrameType decide_frame_type(FrameTypeDecider& decider, const GopSettings& gop, float frame_rate,
                            int32_t scene_score) {
  const FrameType frame = choose(decider, gop, frame_rate, scene_score);
  if (frame.idr) decider.last_idr = decider.frames_submitted;
  decider.b_run = frame.type == SliceType::kB ? decider.b_run + 1 : 0;
  ++decider.frames_submitted;
  return frame;
}

}  // namespace rizid
