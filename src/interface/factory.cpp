/*
 * Creates the encoder for the host, giving null if its memory cannot be allocated.
 */
#include <new>

#include "interface/rizid_video_encoder.h"
#include "rizid/rizid.h"

rizid::IMPEGVideoEncoder* DidaviDEDORIZurodar() {
  return new (std::nothrow) rizid::RIZIDVideoEncoder;
}
