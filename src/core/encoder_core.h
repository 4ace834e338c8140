// The encoder behind the interface: the host's settings, and the encode that runs on a copy of
// them.
#pragma once

#include <cstdint>
#include <memory>

#include "core/coding_times.h"
#include "core/gop_pattern.h"
#include "core/output_thread.h"
#include "core/pipeline.h"
#include "core/stream_import.h"
#include "records/encoder_config.h"
#include "rizid/rizid.h"

namespace rizid {

// All functions here are for the host's thread. Those that allocate throw the `const char*` of
// report_alloc_failure and nothing else.
struct EncoderCore {
  EncoderCore();

  // Free to change at any time. `thread_count` is what the next open will split.
  EncoderConfig config;
  PictureObserver picture_observer;  // for tests; read at open

  OutputSink sink;
  std::unique_ptr<const ImportedParameterSets> imported;  // null: the encoder makes its own
  std::unique_ptr<Pipeline> pipeline;                     // from open to close
};

void core_set_output_callback(EncoderCore& core, void* context, OutputCallback callback);
void core_set_gop_pattern(EncoderCore& core, const GopPattern& pattern);

// 0 stands for the number of processors. False when negative, and from open to close.
bool core_set_thread_count(EncoderCore& core, int count);

// On a refusal these two put the ReasonCode into `headers`.
bool core_check_stream_parameter_sets(const EncoderCore& core, StreamHeaders& headers);
bool core_use_stream_parameter_sets(EncoderCore& core, StreamHeaders& headers);

// The core must be closed, and stays so on failure. `intra_only` says that the encode can do with
// I pictures alone, should an imported SPS have no room for a reference picture.
bool core_open(EncoderCore& core, bool intra_only);

// Open, not flushed, and no picture has failed.
bool core_accepts_frames(const EncoderCore& core);

// The first frame must be an IDR frame, and no run of B frames longer than at open.
void core_submit_frame(EncoderCore& core, const uint8_t* picture, SliceType type, bool idr,
                       uint64_t user_value);

// Both are harmless in any state. Closing gives the times of the encode that it ends.
void core_flush(EncoderCore& core);
CodingTimes core_close(EncoderCore& core);

}  // namespace rizid
