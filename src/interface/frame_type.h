// Decides the type of each picture that the host submits.
#pragma once

#include <cstdint>
#include <optional>

#include "core/gop_pattern.h"
#include "records/slice_type.h"

namespace rizid {

// The settings that are read anew for every picture.
struct GopSettings {
  std::optional<GopPattern> accepted_pattern;
  int32_t idr_interval_ms = 3000;

  const GopPattern& pattern() const {
    return accepted_pattern ? *accepted_pattern : kDefaultGopPattern;
  }
};

// One for each encode.
struct FrameTypeDecider {
  // What the encode was opened with; a later pattern cannot go beyond it.
  bool adaptive = false;
  int longest_b_run = 0;
  bool intra_only = false;

  int64_t frames_submitted = 0;
  int64_t last_idr = 0;
  int b_run = 0;  // B frames since the last anchor
};

struct FrameType {
  SliceType type = SliceType::kI;
  bool idr = false;
};

// The type of the next picture in display order.
FrameType decide_frame_type(FrameTypeDecider& decider, const GopSettings& gop, float frame_rate,
                            int32_t scene_score);

}  // namespace rizid
