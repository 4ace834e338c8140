// Between the host's display aspect ratio and the VUI's sample aspect ratio (Table E.1).
#pragma once

#include <cstdint>

#include "records/parameter_sets.h"

namespace rizid {

// The aspect_ratio_idc that is followed by sar_width and sar_height.
inline constexpr int kExtendedSar = 255;

// Also decides whether the SPS has a VUI at all: only with a display aspect ratio above 0.
void derive_vui_sample_aspect_ratio(SequenceParameterSet& sps, float display_aspect_ratio,
                                    int even_width, int even_height);

// 0 when cropped pictures of `width` x `height` are shown at `display_aspect_ratio` under `vui`,
// or when it does not say and need not; else the reason code.
uint32_t check_sample_aspect_ratio(const VuiParameters& vui, bool required, int width, int height,
                                   float display_aspect_ratio);

}  // namespace rizid
