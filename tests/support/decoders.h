// Independent decoders as judges. Each must take the stream without a complaint and output exactly
// the encoder's own pictures.
#pragma once

#include "support/stream.h"

namespace rizid::test {

Fault check_with_libde265(const Stream& stream);

// Runs the `ffmpeg` on the PATH, whose trace_headers filter also range-checks every header field.
Fault check_with_ffmpeg(const Stream& stream);

// libde265, and FFmpeg too when the environment variable RIZID_TEST_FFMPEG is set.
Fault check_with_decoders(const Stream& stream);

}  // namespace rizid::test
