#pragma once

#include <rizid/rizid.h>

namespace rizid::host {

// Why a stream's parameter sets were refused, as a clause whose "it" is the stream.
const char* reason_text(ReasonCode reason);

}  // namespace rizid::host
