/*
 * Carries out the host's calls on an EncoderCore. Settings gather in its config until core_open
 * turns them into parameters and a running pipeline; frames then go to that pipeline until a flush
 * or close stops it. The existence of the pipeline is what marks the core as open, and calls that
 * would disturb a running encode test for it. Refused parameter sets are reported through the
 * headers, and failed allocations through report_alloc_failure.
 */
#include "core/encoder_core.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "core/encode_setup.h"
#include "core/thread_count.h"
#include "platform/memory.h"
#include "platform/sync.h"

namespace rizid {
namespace {

// On a refusal `vps_size` carries the reason instead of a size; otherwise it is left as it is.
bool accept_unless(uint32_t reason, StreamHeaders& headers) {
  if (reason != kReasonNone) headers.vps_size = reason;
  return reason == kReasonNone;
}

// For refusals that no ReasonCode describes: the result is false although the reason reads
// kReasonNone.
bool refuse_without_reason(StreamHeaders& headers) {
  headers.vps_size = kReasonNone;
  return false;
}

}  // namespace

EncoderCore::EncoderCore() { core_set_thread_count(*this, 0); }

void core_set_output_callback(EncoderCore& core, void* context, OutputCallback callback) {
  // Both fields change under one lock, so a reader that holds it cannot pair the old context with
  // the new callback.
  const std::lock_guard lock(core.sink.lock);
  core.sink.context = context;
  core.sink.callback = callback;
}

void core_set_gop_pattern(EncoderCore& core, const GopPattern& pattern) {
  core.config.longest_b_run = pattern.longest_b_run();
  core.config.pattern_span = 3 * pattern.length();
}

bool core_set_thread_count(EncoderCore& core, int count) {
  if (count < 0 || core.pipeline) return false;
  core.config.thread_count = std::min(count == 0 ? processor_count() : count, kMaxThreadCount);
  return true;
}

bool core_check_stream_parameter_sets(const EncoderCore& core, StreamHeaders& headers) try {
  // Read into a temporary, so a check never changes which sets the core will use.
  const auto sets = std::make_unique<ImportedParameterSets>();
  if (!accept_unless(read_stream_parameter_sets(*sets, headers), headers)) return false;
  if (!headers.target) return refuse_without_reason(headers);
  return accept_unless(check_stream_target(*sets, core.config, *headers.target), headers);
} catch (const std::bad_alloc&) {
  report_alloc_failure("core_check_stream_parameter_sets");
}

bool core_use_stream_parameter_sets(EncoderCore& core, StreamHeaders& headers) try {
  // An open pipeline was handed a pointer to the current sets, so they must not be replaced under
  // it.
  if (core.pipeline) return refuse_without_reason(headers);
  // Dropped before the new ones are read: after a refusal the core has no imported sets, and the
  // next open makes its own.
  core.imported.reset();
  auto sets = std::make_unique<ImportedParameterSets>();
  if (!accept_unless(read_stream_parameter_sets(*sets, headers), headers)) return false;
  core.imported = std::move(sets);
  return true;
} catch (const std::bad_alloc&) {
  report_alloc_failure("core_use_stream_parameter_sets");
}

bool core_open(EncoderCore& core, bool intra_only) try {
  auto params = make_encoder_params(core.config, core.imported.get(), intra_only);
  if (!params) return false;
  const int frame_threads = params->config.frame_threads;
  // A run of B frames is held until the anchor after it arrives, and needs the one before it too.
  const int pool_size = std::max(frame_pool_size(core.config.thread_count, frame_threads),
                                 core.config.longest_b_run + 2);
  auto pipeline = std::make_unique<Pipeline>(std::move(params), pool_size, core.imported.get(),
                                             core.sink, core.picture_observer);
  pipeline_start(*pipeline);
  // Stored only once it has started, so an exception on the way leaves the core closed.
  core.pipeline = std::move(pipeline);
  core.config.thread_count = frame_threads;
  core.sink.frames_delivered = 0;
  return true;
} catch (const std::system_error&) {
  return false;
} catch (const std::bad_alloc&) {
  report_alloc_failure("core_open");
}

bool core_accepts_frames(const EncoderCore& core) {
  return core.pipeline && core.pipeline->running && !core.pipeline->output.stream_broken;
}

void core_submit_frame(EncoderCore& core, const uint8_t* picture, SliceType type, bool idr,
                       uint64_t user_value) {
  pipeline_submit(*core.pipeline,
                  {picture, type, idr, user_value, core.config.display_aspect_ratio});
}

void core_flush(EncoderCore& core) {
  if (!core.pipeline) return;
  // Held B frames must be released before the stop. The pipeline itself stays until core_close,
  // which still needs its times.
  frame_queue_end(core.pipeline->scheduler);
  pipeline_stop(*core.pipeline);
}

CodingTimes core_close(EncoderCore& core) {
  if (!core.pipeline) return {};
  pipeline_stop(*core.pipeline);
  // Copied after the stop, when the times are final, and before the reset destroys them.
  const CodingTimes times = core.pipeline->times;
  core.pipeline.reset();
  return times;
}

}  // namespace rizid
