// Continuing an existing stream under its own parameter sets.
#pragma once

#include <rizid/rizid.h>

#include "options.h"
#include "y4m_reader.h"

namespace rizid::host {

// Checks that pictures of this format can follow the stream `options.match`, and imports its first
// VPS, SPS and PPS into the closed encoder. Throws a std::runtime_error that explains a refusal.
void match_stream(IMPEGVideoEncoder& encoder, const Options& options, const VideoFormat& format);

}  // namespace rizid::host
