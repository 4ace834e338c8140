#pragma once

#include <rizid/rizid.h>

#include "options.h"
#include "y4m_reader.h"

namespace rizid::host {

// An open encoder for pictures of this format. Throws a std::runtime_error that says why there
// cannot be one.
EncoderPtr open_encoder(const Options& options, const VideoFormat& format);

}  // namespace rizid::host
